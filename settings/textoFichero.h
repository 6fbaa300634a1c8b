#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <stdexcept>

// A file of the program's own that could not be written: no value the user can change in the
// window makes it writable.
class ErrorEscrituraFichero : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files are Windows-1252 unless their text holds a character that Windows-1252 cannot
// encode: such a file is written whole as UTF-8 with a byte-order mark.

// The byte-order mark such a UTF-8 file starts with.
inline constexpr QByteArrayView marcaOrdenUtf8("\xEF\xBB\xBF");

// Bytes to text: UTF-8 or UTF-16 (either byte order) when the bytes start with that byte-order
// mark, Windows-1252 otherwise.
QString decodificarTexto(const QByteArray &bytes);
// Text to bytes: Windows-1252 when every character fits, else BOM + UTF-8.
QByteArray codificarTexto(const QString &texto);
bool cabeEnWindows1252(const QString &texto);

// Reads a whole file; throws std::runtime_error "Cannot open file <ruta>" when it cannot.
QByteArray leerFicheroCompleto(const QString &ruta);

// Writes a whole file beside its target and then replaces the target, so a failure never
// leaves a truncated file behind; where the folder takes no new file, writes the file that
// stands there in place. Throws ErrorEscrituraFichero with mensajeError, in which
// %1 stands for the path.
void escribirFicheroCompleto(const QString &ruta, const QByteArray &datos,
                             const QString &mensajeError = QStringLiteral("Cannot create file %1"));
