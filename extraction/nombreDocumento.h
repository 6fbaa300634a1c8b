#pragma once

#include <QString>

// The last component of a file-name text: what follows its last "\", "/" or ":".
QString nombreDocumento(const QString &texto);

// The slice of a document file name: positions count characters from 1; a start of 0 or
// below counts as 1; a start past the end or a count of 0 or below gives an empty slice.
QString porcionNombre(const QString &nombre, qint32 inicio, qint32 cantidad);
