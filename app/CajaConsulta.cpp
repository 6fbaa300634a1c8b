/*
 * Holds a query in one of two stacked editors: a wrapping QPlainTextEdit for ordinary text, or a
 * CajaTextoGrande once some line is too long. ponerTexto picks the editor on loading, and a
 * watcher on the wrapping editor's document starts the move when an edit makes a line too long.
 * The current page is the only record of which editor holds the text, so reading, the focus proxy
 * and the move all depend on it.
 */
#include "CajaConsulta.h"

#include "CajaTextoGrande.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A line of exactly 10000 UTF-16 units still fits; 10001 does not.
bool tieneLineaLarga(QStringView texto)
{
    for (const QStringView linea : texto.tokenize(u'\n'))
        if (linea.size() > CajaConsulta::longitudMaximaAjustada)
            return true;
    return false;
}

} // namespace

CajaConsulta::CajaConsulta(QWidget *padre)
    : QStackedWidget(padre), ajustada(new QPlainTextEdit(this)), grande(new CajaTextoGrande(this))
{
    ajustada->setObjectName(QStringLiteral("txtSQLAjustada"));
    ajustada->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ajustada->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ajustada->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ajustada->setTabChangesFocus(true);
    grande->setObjectName(QStringLiteral("txtSQLGrande"));
    grande->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addWidget(ajustada);
    addWidget(grande);
    // Takes its place in the tab order, and hands the focus to the box that shows.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(ajustada);

    // Checked as the text changes, so a paste or a long typing is caught at once; the move
    // itself waits until the box has finished its edit.
    QTextDocument *documento = ajustada->document();
    connect(documento, &QTextDocument::contentsChange, this, [this, documento](int posicion, int, int anadidos) {
        if (!ajustaLineas())
            return;
        // Only the blocks the edit touched are measured, up to the one where the inserted text
        // ends.
        const QTextBlock ultimo = documento->findBlock(posicion + anadidos);
        for (QTextBlock b = documento->findBlock(posicion); b.isValid(); b = b.next()) {
            // A block's length counts its separator, so 10000 characters give 10001 and stay.
            if (b.length() > longitudMaximaAjustada + 1) {
                // Not laid out whole meanwhile.
                ajustada->setLineWrapMode(QPlainTextEdit::NoWrap);
                QMetaObject::invokeMethod(this, &CajaConsulta::pasarACajaGrande, Qt::QueuedConnection);
                return;
            }
            if (b == ultimo)
                return;
        }
    });
}

QString CajaConsulta::texto() const
{
    if (!ajustaLineas())
        return grande->textoCompleto();
    // Unlike toPlainText(), this keeps no-break spaces, but its line ends need translating.
    QString texto = ajustada->document()->toRawText();
    texto.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    texto.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return texto;
}

void CajaConsulta::ponerTexto(const QString &texto)
{
    if (tieneLineaLarga(texto)) {
        ajustada->clear();
        grande->ponerTexto(texto);
        setCurrentWidget(grande);
        setFocusProxy(grande);
        return;
    }
    // The watcher may have turned wrapping off.
    ajustada->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ajustada->setPlainText(texto);
    grande->ponerTexto(QString());
    setCurrentWidget(ajustada);
    setFocusProxy(ajustada);
}

bool CajaConsulta::ajustaLineas() const
{
    return currentWidget() == ajustada;
}

void CajaConsulta::pasarACajaGrande()
{
    // Several edits may have queued this call; the first one does the work.
    if (!ajustaLineas())
        return;
    const QTextCursor cursor = ajustada->textCursor();
    // Also while the window is not the active one.
    const bool conFoco = window()->focusWidget() == ajustada;
    // texto() reads the wrapping box while it is current, so the copy comes before the clearing
    // and the switch.
    grande->ponerTexto(texto());
    grande->ponerCursor({cursor.blockNumber(), cursor.positionInBlock()});
    ajustada->clear();
    setCurrentWidget(grande);
    setFocusProxy(grande);
    if (conFoco)
        grande->setFocus();
}
