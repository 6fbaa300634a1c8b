/*
 * Writes one CSV row at a time and reads a whole CSV text back into records. The reader accepts
 * more than the writer produces, such as bare line breaks and quotes around fields that need none,
 * but gives up on the whole text at the first malformed quote.
 */
#include "csv.h"

namespace {

// A field with only spaces or accents needs no quotes, as the reader trims nothing.
bool necesitaComillas(const QString &campo)
{
    for (const QChar c : campo)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n'))
            return true;
    return false;
}

} // namespace

QByteArray filaCsv(const QStringList &campos)
{
    QString fila;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (i > 0)
            fila.append(QLatin1Char(','));
        const QString &campo = campos.at(i);
        if (necesitaComillas(campo)) {
            fila.append(QLatin1Char('"'));
            // The replacement works on a copy, as it changes the string in place: a"b is written
            // as "a""b".
            fila.append(QString(campo).replace(QLatin1String("\""), QLatin1String("\"\"")));
            fila.append(QLatin1Char('"'));
        } else {
            fila.append(campo);
        }
    }
    fila.append(QLatin1String("\r\n"));
    return fila.toUtf8();
}

std::optional<QList<QStringList>> leerCsv(const QByteArray &texto, QString &error)
{
    const QString todo = QString::fromUtf8(texto.startsWith("\xEF\xBB\xBF") ? texto.mid(3) : texto);
    QList<QStringList> registros;
    QStringList registro;
    QString campo;
    qsizetype linea = 1;
    qsizetype i = 0;
    const qsizetype n = todo.size();
    while (i < n) {
        // One field, and what ends it.
        if (todo.at(i) == QLatin1Char('"')) {
            // Kept because linea moves on with the breaks inside the field, and an unclosed quote
            // is noticed only at the end of the text.
            const qsizetype lineaComilla = linea;
            for (++i;; ++i) {
                if (i >= n) {
                    error = QStringLiteral("comillas sin cerrar desde la línea %1").arg(lineaComilla);
                    return std::nullopt;
                }
                const QChar c = todo.at(i);
                if (c == QLatin1Char('"')) {
                    // Two quotes together stand for one: the second is skipped and the field goes
                    // on. A single one closes it.
                    if (i + 1 < n && todo.at(i + 1) == QLatin1Char('"')) {
                        campo.append(c);
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == QLatin1Char('\n'))
                    ++linea;
                campo.append(c);
            }
            if (i < n && todo.at(i) != QLatin1Char(',') && todo.at(i) != QLatin1Char('\r')
                && todo.at(i) != QLatin1Char('\n')) {
                error = QStringLiteral("texto tras unas comillas de cierre en la línea %1").arg(linea);
                return std::nullopt;
            }
        } else {
            // A quote that is not the field's first character is plain text here: a"b is read
            // unchanged.
            while (i < n && todo.at(i) != QLatin1Char(',') && todo.at(i) != QLatin1Char('\r')
                   && todo.at(i) != QLatin1Char('\n'))
                campo.append(todo.at(i++));
        }
        registro.append(campo);
        campo.clear();
        if (i >= n)
            break;
        if (todo.at(i) == QLatin1Char(',')) {
            ++i;
            // A comma at the very end still opens a field, which the loop would never reach: "a,"
            // gives "a" and an empty one.
            if (i == n)
                registro.append(QString());
            continue;
        }
        // A line break: CR LF, or a bare LF or CR as an editor may have left it.
        if (todo.at(i) == QLatin1Char('\r') && i + 1 < n && todo.at(i + 1) == QLatin1Char('\n'))
            ++i;
        ++i;
        ++linea;
        // An empty line is kept as a record with one empty field.
        registros.append(registro);
        registro.clear();
    }
    // After a final line break registro is empty, so no extra record is added.
    if (!registro.isEmpty())
        registros.append(registro);
    return registros;
}
