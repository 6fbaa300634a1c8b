#pragma once

#include <QString>

// The last component of a file-name text: what follows its last "\", "/" or ":".
QString nombreDocumento(const QString &texto);

// Throws ErrorExtraccion when a document file name holds a character that no file name may
// hold: a control character (below 32, line breaks and tabs among them, as Windows refuses
// them), a NUL, or broken UTF-16. Such a name could also split a log line in two.
void comprobarNombreDocumento(const QString &nombre);

// The text with every control character shown as an escape (\n, \r, \t, \0, \xNN), so that it
// stays on one line of a message or of the log.
QString textoVisible(const QString &texto);

// The slice of a document file name: positions and the count are in characters (code points,
// so a slice never splits one), from 1; a start of 0 or below counts as 1; a start past the
// end or a count of 0 or below gives an empty slice.
QString porcionNombre(const QString &nombre, qint32 inicio, qint32 cantidad);
