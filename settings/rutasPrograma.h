#pragma once

#include <QChar>
#include <QString>

// Where the program's own files lie. Everything beside the executable is found through
// the executable's path, never through the current folder.

// Path separator used when composing paths: "\" on Windows, "/" elsewhere.
QChar separadorRuta();

// Full path of the executable. Tests and tolvenir-tarea may point it elsewhere.
QString rutaEjecutable();
void establecerRutaEjecutable(const QString &ruta);

// The executable's folder, up to and including its last separator.
QString carpetaEjecutable();

// Executable path with its extension replaced by ".INI" (".INI" appended when it has none).
QString rutaFicheroIniDe(const QString &rutaEjecutable);
QString rutaFicheroIni();
