/*
 * Works on document file names as text: cuts off the path, refuses names with unusable characters,
 * makes control characters visible and takes slices counted in characters. The check passes the
 * refused name through textoVisible, so that a line break in it cannot split the error message. No
 * function keeps state between calls.
 */
#include "nombreDocumento.h"

#include "errorExtraccion.h"

#include <algorithm>

QString nombreDocumento(const QString &texto)
{
    // Searching from the end finds the last separator of any kind: "C:a.pdf" gives "a.pdf", and a
    // text ending in a separator gives an empty name.
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return texto.mid(i + 1);
    }
    return texto;
}

void comprobarNombreDocumento(const QString &nombre)
{
    // Bytes of the database that are not UTF-8 (lone surrogates U+DC80 to U+DCFF).
    const bool noUtf8 = std::any_of(nombre.cbegin(), nombre.cend(), [](QChar c) {
        return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
    });
    // The range alone proves nothing, since the second half of a valid pair can lie in it (U+1F480
    // is D83D DC80); the whole text must be invalid as well. This test comes first because the one
    // below would also catch such names, with a less exact message.
    if (noUtf8 && !nombre.isValidUtf16())
        throw ErrorExtraccion(QStringLiteral("File name \"%1\" is not valid UTF-8 text")
                                  .arg(textoVisible(nombre)));
    const bool control = std::any_of(nombre.cbegin(), nombre.cend(),
                                     [](QChar c) { return c.unicode() < 32; });
    if (control || !nombre.isValidUtf16())
        throw ErrorExtraccion(
            QStringLiteral("Invalid character in file name \"%1\"").arg(textoVisible(nombre)));
}

QString textoVisible(const QString &texto)
{
    QString visible;
    visible.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A byte that was not UTF-8, shown as the byte it was.
        const bool byteSuelto = c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF
                                && (i == 0 || !texto.at(i - 1).isHighSurrogate());
        switch (byteSuelto ? 0xFFFF : c.unicode()) {
        case 0: visible += QLatin1String("\\0"); break;
        case '\t': visible += QLatin1String("\\t"); break;
        case '\n': visible += QLatin1String("\\n"); break;
        case '\r': visible += QLatin1String("\\r"); break;
        default:
            // Taking away 0xDC00 leaves the byte: U+DCE9 is shown as \xe9.
            if (byteSuelto)
                visible += QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'));
            else if (c.unicode() < 32)
                visible += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                visible += c;
        }
    }
    return visible;
}

QString porcionNombre(const QString &nombre, qint32 inicio, qint32 cantidad)
{
    if (cantidad <= 0)
        return {};
    // Position 1 is index 0. For "2024_factura" with start 6 and count 3, five characters are
    // skipped and the slice is "fac".
    const qint64 desde = inicio <= 0 ? 0 : qint64(inicio) - 1;
    // Index of the next character after the one at i: a surrogate pair is one character.
    const auto siguiente = [&nombre](qsizetype i) {
        // A high surrogate without its low half counts as one character, so the walk goes on
        // through broken text.
        return nombre.at(i).isHighSurrogate() && i + 1 < nombre.size()
                       && nombre.at(i + 1).isLowSurrogate()
                   ? i + 2
                   : i + 1;
    };
    // The name is walked because a character may take one or two units. Both loops stop at its
    // end: a start beyond it gives an empty slice, and too large a count gives the rest.
    qsizetype principio = 0;
    for (qint64 n = 0; n < desde && principio < nombre.size(); ++n)
        principio = siguiente(principio);
    qsizetype fin = principio;
    for (qint64 n = 0; n < cantidad && fin < nombre.size(); ++n)
        fin = siguiente(fin);
    return nombre.mid(principio, fin - principio);
}
