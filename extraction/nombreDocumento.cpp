#include "nombreDocumento.h"

QString nombreDocumento(const QString &texto)
{
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return texto.mid(i + 1);
    }
    return texto;
}

QString porcionNombre(const QString &nombre, qint32 inicio, qint32 cantidad)
{
    if (cantidad <= 0)
        return {};
    const qint64 desde = inicio <= 0 ? 0 : qint64(inicio) - 1;
    if (desde >= nombre.size())
        return {};
    return nombre.mid(desde, cantidad);
}
