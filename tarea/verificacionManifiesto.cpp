#include "verificacionManifiesto.h"
int verificarManifiesto(const QString &, std::FILE *, std::FILE *) { return 1; }
