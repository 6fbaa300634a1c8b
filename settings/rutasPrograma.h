#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Where the program's own files lie. Everything beside the executable is found through
// the executable's path, never through the current folder.

// Path separator used when composing paths: "\" on Windows, "/" elsewhere.
QChar separadorRuta();

// Executable path with its extension replaced by ".INI" (".INI" appended when it has none).
QString rutaFicheroIniDe(const QString &rutaEjecutable);

// The paths of one program: made once at start from the executable's path (and, for
// tolvenir-tarea --carpeta, a settings folder named on the command line), then handed to
// whatever reads or writes the program's files.
class RutasPrograma {
public:
    // carpetaFijada, when not empty, holds the three files wherever it lies; a relative one is
    // taken from the current folder.
    static RutasPrograma desdeEjecutable(const QString &rutaEjecutable,
                                         const QString &carpetaFijada = QString());

    // Full path of the executable.
    const QString &rutaEjecutable() const { return rutaEjecutable_; }
    // The executable's folder, up to and including its last separator.
    QString carpetaEjecutable() const;

    // The folder of the settings file, sql.txt and asignacion.txt, ending in a separator. The
    // fixed folder when there is one. Else, for a program installed in a system folder (under
    // /usr or /opt) always the user's configuration folder, tolvenir/ under $XDG_CONFIG_HOME
    // or ~/.config, root included. For a program run from its own folder (a build, an unpacked
    // copy) the executable's folder when the user can write it, or when the three files are
    // there and the user can write each; else the user's configuration folder.
    QString carpetaAjustes() const;
    // The destination folder offered before the user chose one, ending in a separator: with
    // the settings beside the executable, its folder; with them in the user's configuration
    // folder (an installed program), the user's documents folder (xdg-user-dir DOCUMENTS) when
    // it is there, else the home folder, so that no run writes into a system folder.
    QString carpetaDestinoPorDefecto() const;
    // Creates that folder when it is the configuration folder and missing; writers call it first.
    void crearCarpetaAjustes() const;

    // The settings file: the executable's name with ".INI", in carpetaAjustes().
    QString rutaFicheroIni() const;
    QString rutaTextoConsulta() const;
    QString rutaAsignacion() const;

    // The program's own files, which an extraction never writes: the three above and the
    // executables of the program.
    QStringList rutasFicherosPropios() const;

private:
    RutasPrograma(QString rutaEjecutable, QString carpetaFijada);

    bool ficherosEscribiblesEn(const QString &carpeta) const;
    QString nombreFicheroIni() const;

    QString rutaEjecutable_;
    QString carpetaFijada_;  // empty, or ending in a separator
};
