#pragma once

#include <QString>

class QPlainTextEdit;

// The query box "txtSQL" as the engine and sql.txt get it: every character as typed or
// loaded (a no-break space stays one, which toPlainText() would turn into a blank), each
// line break as "\n".
QString textoConsultaVentana(const QPlainTextEdit &caja);

// Word wrap lays out a whole paragraph at every change: a one-line text of a megabyte would
// freeze the box for minutes. Once a line longer than this is loaded, pasted or typed, the
// box stops wrapping and scrolls sideways instead; the text itself is not touched.
constexpr int longitudMaximaAjustada = 10000;
void dejarDeAjustarLineasLargas(QPlainTextEdit *caja);
