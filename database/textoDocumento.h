#pragma once

#include <QByteArray>
#include <QString>

// A binary large object read as text: UTF-8 when it is valid UTF-8, else byte for byte.
QString textoDeDocumento(const QByteArray &bytes);
