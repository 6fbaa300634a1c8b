#pragma once

#include <QString>
#include <optional>

// The class library's text-to-integer conversion: leading blanks, optional sign and decimal
// digits in the 32-bit range, or up to 8 hexadecimal digits after "$", "x", "X", "0x", "0X".
std::optional<qint32> convertirTextoEntero(const QString &texto);

// The same; throws std::runtime_error "'<texto>' is not a valid integer value" on failure.
qint32 convertirTextoEnteroOError(const QString &texto);
