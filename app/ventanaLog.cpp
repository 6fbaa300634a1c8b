#include "ventanaLog.h"

#include "registroExtraccion.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void anadirLineaLog(QPlainTextEdit &pane, const QString &linea)
{
    anadirLineasLog(pane, QStringList{linea});
}

void anadirLineasLog(QPlainTextEdit &pane, const QStringList &lineas)
{
    if (lineas.isEmpty())
        return;
    QTextDocument *documento = pane.document();
    // The text ends with a break exactly when its last line is empty or ends with the user's
    // soft break; the empty pane is one empty line.
    const bool terminaEnSalto = terminaEnSaltoDeLinea(documento->lastBlock().text());
    // The program's lines are no edit of the user's: they cannot be undone, and the undo
    // history of what the user typed before them ends here.
    const bool deshacer = documento->isUndoRedoEnabled();
    documento->setUndoRedoEnabled(false);
    QTextCursor alFinal(documento);
    alFinal.movePosition(QTextCursor::End);
    alFinal.insertText(textoAnadirAlLog(terminaEnSalto, lineas.join(QLatin1Char('\n'))));
    documento->setUndoRedoEnabled(deshacer);
}

QString textoLog(const QPlainTextEdit &pane)
{
    // toPlainText() would turn no-break spaces into blanks.
    return pane.document()->toRawText();
}
