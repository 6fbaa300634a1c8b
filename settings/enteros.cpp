/*
 * Converts text to a 32-bit integer with one parser and two ways to report failure, an empty
 * optional or an exception. The whole text has to be a number: blanks may lead but not trail.
 */
#include "enteros.h"

#include <limits>
#include <stdexcept>

namespace {

int valorHexadecimal(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> convertirTextoEntero(const QString &texto)
{
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n && texto[i] == u' ')
        ++i;
    if (i == n)
        return std::nullopt;

    bool hexadecimal = false;
    bool negativo = false;
    // A prefix and a sign exclude each other: "-$10" fails at the "$" and "$-10" at the "-".
    if (texto[i] == u'$' || texto[i] == u'x' || texto[i] == u'X') {
        hexadecimal = true;
        i += 1;
    } else if (texto[i] == u'0' && i + 1 < n && (texto[i + 1] == u'x' || texto[i + 1] == u'X')) {
        hexadecimal = true;
        i += 2;
    } else if (texto[i] == u'-') {
        negativo = true;
        i += 1;
    } else if (texto[i] == u'+') {
        i += 1;
    }
    // A sign or prefix alone, such as "-" or "0x", is no number.
    if (i == n)
        return std::nullopt;

    if (hexadecimal) {
        // Eight digits fill the 32 bits exactly, so the loop cannot overflow. Leading zeros count
        // towards the eight.
        if (n - i > 8)
            return std::nullopt;
        quint32 valor = 0;
        for (; i < n; ++i) {
            const int digito = valorHexadecimal(texto[i]);
            if (digito < 0)
                return std::nullopt;
            valor = valor * 16 + static_cast<quint32>(digito);
        }
        // The digits are the 32-bit pattern: $FFFFFFFF is -1.
        return static_cast<qint32>(valor);
    }

    // One past the maximum, 2147483648, is allowed until the sign is known, because -2147483648 is
    // in range. Checking after each digit also keeps the qint64 from overflowing on long input.
    constexpr qint64 limite = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 valor = 0;
    for (; i < n; ++i) {
        if (texto[i] < u'0' || texto[i] > u'9')
            return std::nullopt;
        valor = valor * 10 + (texto[i].unicode() - u'0');
        if (valor > limite)
            return std::nullopt;
    }
    if (negativo)
        valor = -valor;
    // Stops 2147483648 when it had no minus sign.
    if (valor > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(valor);
}

qint32 convertirTextoEnteroOError(const QString &texto)
{
    if (const std::optional<qint32> valor = convertirTextoEntero(texto))
        return *valor;
    throw std::runtime_error(
        QStringLiteral("'%1' is not a valid integer value").arg(texto).toStdString());
}
