#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Where the program's own files lie. Everything beside the executable is found through
// the executable's path, never through the current folder.

// Path separator used when composing paths: "\" on Windows, "/" elsewhere.
QChar separadorRuta();

// Full path of the executable. Tests and tolvenir-tarea may point it elsewhere.
QString rutaEjecutable();
void establecerRutaEjecutable(const QString &ruta);

// The executable's folder, up to and including its last separator.
QString carpetaEjecutable();

// The folder of the settings file, sql.txt and asignacion.txt, ending in a separator. For a
// program installed in a system folder (under /usr or /opt) always the user's configuration
// folder, tolvenir/ under $XDG_CONFIG_HOME or ~/.config, root included. For a program run
// from its own folder (a build, an unpacked copy) the executable's folder when the user can
// write it, or when the three files are there and the user can write each; else the user's
// configuration folder.
QString carpetaAjustes();
// Pins that folder (tolvenir-tarea --carpeta); an empty one lets the rule above decide again.
void fijarCarpetaAjustes(const QString &carpeta);
// Creates that folder when it is the configuration folder and missing; writers call it first.
void crearCarpetaAjustes();

// Executable path with its extension replaced by ".INI" (".INI" appended when it has none).
QString rutaFicheroIniDe(const QString &rutaEjecutable);
// The settings file: the executable's name with ".INI", in carpetaAjustes().
QString rutaFicheroIni();
QString rutaTextoConsulta();
QString rutaAsignacion();

// The program's own files, which an extraction never writes: the three above and the
// executables of the program.
QStringList rutasFicherosPropios();
