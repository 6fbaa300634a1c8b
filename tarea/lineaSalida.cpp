#include "lineaSalida.h"

#include <QByteArray>

void escribirLinea(std::FILE *destino, const QString &texto)
{
    const QByteArray bytes = texto.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), destino);
    std::fflush(destino);
}
