#pragma once

#include <QString>
#include <cstdio>

// tolvenir-tarea --verificar: hashes every file that the manifest at ruta names as written
// (the document's file and its copy) and reports on salida every file that is missing or
// differs, then a count; problems reading the manifest go to errores. Needs no database.
// With destino, also lists every file under that folder that no row of the manifest names
// (compared by device and inode, whatever the spelling): "SOBRA - " and its path.
// Returns 0 only when every file is there with its SHA-256 and size, and nothing is left over
// in destino; 1 otherwise.
int verificarManifiesto(const QString &ruta, const QString &destino, std::FILE *salida,
                        std::FILE *errores);
