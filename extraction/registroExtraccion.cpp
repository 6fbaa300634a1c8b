#include "registroExtraccion.h"

#include "textoFichero.h"

namespace {

bool esSalto(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
           || c == QChar::LineSeparator;
}

} // namespace

bool terminaEnSaltoDeLinea(QStringView texto)
{
    return texto.isEmpty() || esSalto(texto.back());
}

QString textoAnadirAlLog(bool terminaEnSalto, const QString &linea)
{
    return terminaEnSalto ? linea + QLatin1Char('\n') : QLatin1Char('\n') + linea;
}

QByteArray bytesDelLog(QStringView texto)
{
    QString salida;
    salida.reserve(texto.size() + texto.size() / 16);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (!esSalto(c)) {
            salida.append(c);
            continue;
        }
        if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        salida.append(QLatin1String("\r\n"));
    }
    return salida.isEmpty() ? QByteArray() : codificarTexto(salida);
}

void guardarLog(const QString &ruta, QStringView texto)
{
    escribirFicheroCompleto(ruta, bytesDelLog(texto));
}
