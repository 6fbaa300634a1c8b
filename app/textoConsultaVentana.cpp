/*
 * Copies the query box's text out with plain line breaks, and watches the box's document so that
 * word wrap goes off, and is not turned on again here, once a long line arrives.
 */
#include "textoConsultaVentana.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

QString textoConsultaVentana(const QPlainTextEdit &caja)
{
    QString texto = caja.document()->toRawText();
    texto.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    texto.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return texto;
}

void dejarDeAjustarLineasLargas(QPlainTextEdit *caja)
{
    QTextDocument *documento = caja->document();
    QObject::connect(documento, &QTextDocument::contentsChange, caja,
                     [caja, documento](int posicion, int, int anadidos) {
                         if (caja->lineWrapMode() == QPlainTextEdit::NoWrap)
                             return;
                         const QTextBlock ultimo = documento->findBlock(posicion + anadidos);
                         // Measures only the lines the change touched. length() counts the line's
                         // closing separator too, so 9999 characters give 10000 and still wrap. A
                         // change reaching past the end leaves ultimo invalid, and the loop stops
                         // after the last line.
                         for (QTextBlock b = documento->findBlock(posicion); b.isValid(); b = b.next()) {
                             if (b.length() > longitudMaximaAjustada) {
                                 caja->setLineWrapMode(QPlainTextEdit::NoWrap);
                                 caja->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                                 return;
                             }
                             if (b == ultimo)
                                 return;
                         }
                     });
}
