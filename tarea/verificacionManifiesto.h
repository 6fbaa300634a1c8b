#pragma once

#include <QString>
#include <cstdio>

// tolvenir-tarea --verificar: hashes every file that the manifest at ruta names as written
// (the document's file and its copy) and reports on salida every file that is missing or
// differs, then a count; problems reading the manifest go to errores. Needs no database.
// Returns 0 only when every file is there with its SHA-256 and size; 1 otherwise.
int verificarManifiesto(const QString &ruta, std::FILE *salida, std::FILE *errores);
