#pragma once

#include <QString>
#include <cstdio>

// One line of text on standard output or error, in UTF-8, out at once.
void escribirLinea(std::FILE *destino, const QString &texto);
