#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The log pane "txtLog". Its text keeps "\n" between lines, as QPlainTextEdit gives it; a
// saved log gets CR LF for every line break.

// Whether the pane's text ends with a line break; an empty text counts as one, so that the
// first line goes at the top.
bool terminaEnSaltoDeLinea(QStringView texto);

// What to append to the pane so that linea stands as a line of its own: the line and a break,
// or, after text the user left without a break, a break and the line.
QString textoAnadirAlLog(bool terminaEnSalto, const QString &linea);

// The pane's text as the bytes of a saved log: Windows-1252 (UTF-8 with a byte-order mark
// when it cannot be), each line break as CR LF; 0 bytes for an empty text.
QByteArray bytesDelLog(QStringView texto);

// bGuardarLogClick's write; throws "Cannot create file <ruta>".
void guardarLog(const QString &ruta, QStringView texto);
