#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// INI files read and edited the way the Windows profile functions do it, so that files those
// functions wrote and files people edited by hand both read as expected:
// - section and key names match without regard to letter case, blanks around them ignored;
// - blanks around "=" and at the ends of a value are dropped, and so is one pair of matching
//   quotes (" or ') around the whole value;
// - lines starting with ";" and lines without "=" hold no value;
// - a key met twice in its section: the first one counts; a section met twice: the first one.
// A write changes the one line of its key and keeps every other line as it was.

inline constexpr qsizetype longitudMaximaValorIni = 2047;

class TextoIni {
public:
    // Lines may be broken by CR LF, LF or CR.
    explicit TextoIni(const QString &texto = QString());

    // The value, at most longitudMaximaValorIni characters; nullopt when section or key is missing.
    std::optional<QString> valor(const QString &seccion, const QString &clave) const;

    // Replaces the key's line; a missing key goes after the last key of its section, a missing
    // section is appended at the end.
    void escribir(const QString &seccion, const QString &clave, const QString &valor);

    // Removes the key's lines from its section; false when there was none.
    bool eliminar(const QString &seccion, const QString &clave);

    // Every line ended by CR LF.
    QString texto() const;

private:
    // [principio, fin) of the section's lines after its header; nullopt when it is missing.
    std::optional<std::pair<qsizetype, qsizetype>> buscarSeccion(const QString &seccion) const;
    qsizetype buscarClave(qsizetype principio, qsizetype fin, const QString &clave) const;

    QStringList lineas;
};

// The file-level operations. A missing or unreadable file reads as empty and is never created
// by a read. Writes go through escribirFicheroCompleto and throw "Unable to write to <ruta>".
std::optional<QString> leerValorIni(const QString &ruta, const QString &seccion,
                                    const QString &clave);
void escribirValorIni(const QString &ruta, const QString &seccion, const QString &clave,
                      const QString &valor);
// Writes only when the file held the key; returns whether it did.
bool eliminarClaveIni(const QString &ruta, const QString &seccion, const QString &clave);
