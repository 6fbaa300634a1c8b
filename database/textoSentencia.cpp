/*
 * Copies a query text character by character, tracking whether it is inside a quoted literal.
 * Outside literals a doubled colon becomes a single one, and a colon followed by a name is passed
 * to rechazarMarcador. The result ends with an added newline.
 */
#include "textoSentencia.h"

#include "marcadores.h"

namespace {

bool terminaNombre(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
           || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(')');
}

bool esComilla(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

} // namespace

QString sentenciaDeTexto(const QString &texto)
{
    const QString completo = texto + QLatin1Char('\n');
    QString resultado;
    resultado.reserve(completo.size());
    QChar comilla;  // the quote that opened the literal we are in, null outside
    for (qsizetype i = 0; i < completo.size(); ++i) {
        const QChar c = completo.at(i);
        if (!comilla.isNull()) {
            // A doubled quote closes and reopens the literal, so the colon in 'it''s: x' is still
            // copied as it stands.
            if (c == comilla)
                comilla = QChar();
            resultado += c;
            continue;
        }
        if (esComilla(c)) {
            comilla = c;
            resultado += c;
            continue;
        }
        if (c != QLatin1Char(':')) {
            resultado += c;
            continue;
        }
        // Pairs are taken from the left: "a::::int" gives "a::int".
        if (i + 1 < completo.size() && completo.at(i + 1) == QLatin1Char(':')) {
            resultado += c;
            ++i;
            continue;
        }
        qsizetype fin = i + 1;
        while (fin < completo.size() && !terminaNombre(completo.at(fin)))
            ++fin;
        // A colon directly before a terminator, as in ": ", has no name and is kept.
        if (fin > i + 1) {
            const QString nombre = completo.mid(i + 1, fin - i - 1);
            rechazarMarcador(nombre);
        }
        resultado += c;
    }
    return resultado;
}
