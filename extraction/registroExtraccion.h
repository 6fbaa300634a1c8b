#pragma once

#include <QByteArray>
#include <QString>

class TextoLog;

// The log pane's text as the bytes of a saved log: Windows-1252 (UTF-8 with a byte-order mark
// when it cannot be), CR LF between lines; 0 bytes for an empty text.
QByteArray bytesDelLog(const TextoLog &texto);

// bGuardarLogClick's write; throws "Cannot create file <ruta>".
void guardarLog(const QString &ruta, const TextoLog &texto);
