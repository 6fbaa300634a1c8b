/*
 * Converts between Windows-1252 bytes and UTF-16 text with one table for both directions, indexed
 * when decoding and searched when encoding, so the two stay exact inverses.
 */
#include "windows1252.h"

#include <array>

namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr std::array<char16_t, 32> caracteres80a9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

std::optional<char> byteDe(char16_t c)
{
    // Here byte and character share their number. U+0081 is not caught here but found in the table
    // at index 1, giving 0x80 + 1 = 0x81.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < caracteres80a9F.size(); ++i) {
        if (caracteres80a9F[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString decodificarWindows1252(QByteArrayView bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar *destino = texto.data();
    for (const char b : bytes) {
        // Where char is signed, byte 0x80 would be negative and miss the range test without this
        // cast.
        const auto u = static_cast<unsigned char>(b);
        *destino++ = (u >= 0x80 && u <= 0x9F) ? QChar(caracteres80a9F[u - 0x80]) : QChar(u);
    }
    return texto;
}

std::optional<QByteArray> codificarWindows1252(QStringView texto)
{
    // One byte for each UTF-16 unit, so the size is exact; a character outside the BMP fails at
    // its first surrogate.
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    char *destino = bytes.data();
    for (const QChar c : texto) {
        const std::optional<char> b = byteDe(c.unicode());
        if (!b)
            return std::nullopt;
        *destino++ = *b;
    }
    return bytes;
}
