#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

// The log pane "txtLog" of the window.

// Appends linea as a line of its own at the end of the pane: the line and a break, or,
// after text the user left without a break, a break and the line. It only looks at the last
// line of the pane, so it costs the same however long the pane has grown, and it neither
// moves the user's caret nor scrolls the pane.
void anadirLineaLog(QPlainTextEdit &pane, const QString &linea);
// The same for several lines at once, as that many appends would leave the pane: a batch run
// hands its lines over at each repaint, not one by one.
void anadirLineasLog(QPlainTextEdit &pane, const QStringList &lineas);

// The pane's whole text as it holds it: line breaks as U+2029 between lines (the user's
// soft breaks as U+2028), no other character replaced, so a saved log keeps every character.
QString textoLog(const QPlainTextEdit &pane);
