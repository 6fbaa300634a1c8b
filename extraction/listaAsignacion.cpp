#include "listaAsignacion.h"

#include "rutasPrograma.h"
#include "textoFichero.h"

QStringView codigoDeLinea(QStringView linea)
{
    const qsizetype igual = linea.indexOf(QLatin1Char('='));
    return igual < 0 ? QStringView() : linea.left(igual);
}

QStringView carpetaDeLinea(QStringView linea)
{
    const qsizetype igual = linea.indexOf(QLatin1Char('='));
    return igual < 0 ? linea : linea.mid(igual + 1);
}

QString obtenerCarpetaDestinoAsignada(const QStringList &lineas, QStringView codigo)
{
    // A list without rows is its blank row, whose empty folder is no assignment.
    if (lineas.isEmpty())
        return {};
    const QString *encontrada = nullptr;
    for (const QString &linea : lineas) {
        if (codigoDeLinea(linea) == codigo)
            encontrada = &linea;
    }
    if (!encontrada)
        return {};
    const QStringView carpeta = carpetaDeLinea(*encontrada);
    // A row without a folder assigns none: its documents never go to the root folder.
    if (carpeta.isEmpty())
        return {};
    QString resultado;
    resultado.reserve(carpeta.size() + 1);
    resultado.append(carpeta);
    resultado.append(separadorRuta());
    return resultado;
}

QStringList lineasDeLista(const QByteArray &bytes)
{
    // Cut at the first NUL character rather than byte: a file in UTF-16 holds zero bytes.
    QString texto = decodificarTexto(bytes);
    if (const qsizetype cero = texto.indexOf(QChar(0)); cero >= 0)
        texto.truncate(cero);
    QStringList lineas;
    qsizetype inicio = 0;
    const qsizetype fin = texto.size();
    for (qsizetype i = 0; i < fin; ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lineas.append(texto.mid(inicio, i - inicio));
        if (c == QLatin1Char('\r') && i + 1 < fin && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < fin)
        lineas.append(texto.mid(inicio));
    return lineas;
}

QByteArray bytesDeLista(const QStringList &lineas)
{
    if (lineas.isEmpty())
        return {};
    QString texto;
    for (const QString &linea : lineas) {
        texto.append(linea);
        texto.append(QLatin1String("\r\n"));
    }
    return codificarTexto(texto);
}
