#pragma once

#include <QString>

class QPlainTextEdit;

// The query box "txtSQL" as the engine and sql.txt get it: every character as typed or
// loaded (a no-break space stays one, which toPlainText() would turn into a blank), each
// line break as "\n".
QString textoConsultaVentana(const QPlainTextEdit &caja);
