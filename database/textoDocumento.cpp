/*
 * Decodes the bytes as UTF-8 and falls back to Latin-1 on any error.
 */
#include "textoDocumento.h"

#include <QStringDecoder>

QString textoDeDocumento(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return texto;
}
