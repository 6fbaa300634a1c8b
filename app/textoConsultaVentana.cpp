#include "textoConsultaVentana.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QString textoConsultaVentana(const QPlainTextEdit &caja)
{
    QString texto = caja.document()->toRawText();
    texto.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    texto.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return texto;
}
