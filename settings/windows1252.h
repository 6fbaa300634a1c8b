#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Windows-1252 done by hand so the result never depends on which codecs the system carries.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same number, as Windows itself decodes them, so any byte sequence
// decodes and encodes back unchanged.

QString decodificarWindows1252(QByteArrayView bytes);
// nullopt when some character has no Windows-1252 byte.
std::optional<QByteArray> codificarWindows1252(QStringView texto);
