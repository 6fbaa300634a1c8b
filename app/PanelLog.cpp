/*
 * Shows and edits plain multi-line text in a scrolling view, painting just the lines on screen.
 * Key, mouse and input method events are turned into a position or a range: mover takes positions,
 * while editar changes contenido, records the edit for undo and ends in mover, which scrolls to
 * the cursor and repaints. The selection is the stretch between ancla and cursor. The editing
 * methods do not test soloLectura_; the event handlers do so before calling them.
 */
#include "PanelLog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <functional>

namespace {

// Space between the frame and the text, as a text box leaves it.
constexpr int margen = 4;

} // namespace

PanelLog::PanelLog(QWidget *padre) : QAbstractScrollArea(padre)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // The horizontal bar counts pixels, while the vertical one counts lines and keeps its default
    // step.
    horizontalScrollBar()->setSingleStep(20);
    actualizarBarras();
}

// The cursor and the recorded edit hold positions in the old text, so both are reset.
void PanelLog::ponerTexto(const QString &texto)
{
    contenido.reemplazar({}, contenido.fin(), texto);
    cursor = ancla = {};
    ultimaEdicion.reset();
    actualizarBarras();
    viewport()->update();
}

// Does not move the cursor or scroll to the new lines. The recorded edit is dropped, so deshacer
// does nothing until the next edit.
void PanelLog::anadirLineas(const QStringList &lineas)
{
    if (lineas.isEmpty())
        return;
    contenido.anadirLineas(lineas);
    ultimaEdicion.reset();
    actualizarBarras();
    viewport()->update();
}

int PanelLog::altoLinea() const
{
    return fontMetrics().lineSpacing();
}

// Whole lines that fit: 100 pixels at 16 a line give 6. The minimum of 1 keeps page moves working
// in a view shorter than one line.
int PanelLog::lineasVisibles() const
{
    return std::max(1, viewport()->height() / altoLinea());
}

// Where column 0 is drawn in the viewport; scrolled by 30 pixels it is 4 - 30 = -26.
int PanelLog::origenX() const
{
    return margen - horizontalScrollBar()->value();
}

// Painting, clicks and cursor moves share this layout, so a column has the same x in all of them.
// Without wrapping the text takes a single layout line, and empty text gets one too, so callers
// can use lineAt(0).
void PanelLog::disenar(QTextLayout &diseno) const
{
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::NoWrap);
    diseno.setTextOption(opcion);
    diseno.setFont(font());
    diseno.setCacheEnabled(true);
    diseno.beginLayout();
    diseno.createLine();
    diseno.endLayout();
}

// Measured from the start of the text; origenX() must be added for a viewport coordinate.
int PanelLog::xDe(PosicionTexto p) const
{
    QTextLayout diseno(contenido.linea(p.linea));
    disenar(diseno);
    return qRound(diseno.lineAt(0).cursorToX(int(p.columna)));
}

PosicionTexto PanelLog::enLinea(qsizetype linea, int x) const
{
    QTextLayout diseno(contenido.linea(linea));
    disenar(diseno);
    return {linea, diseno.lineAt(0).xToCursor(x)};
}

PosicionTexto PanelLog::posicionEn(QPoint punto) const
{
    // With the bar at 10 and lines of 16 pixels, y = 40 gives 10 + 2 = 12. The clamp keeps points
    // outside the text on its first or last line and needs at least one line in contenido.
    const qsizetype linea = std::clamp<qsizetype>(verticalScrollBar()->value() + punto.y() / altoLinea(),
                                                  0, contenido.numeroLineas() - 1);
    return enLinea(linea, punto.x() - origenX());
}

// The layout decides what one character is, so a surrogate pair is not split. From the end of a
// line it goes to column 0 of the next, even by words; at the end of the text it returns p itself,
// which borrar takes as nothing to delete.
PosicionTexto PanelLog::siguiente(PosicionTexto p, bool palabra) const
{
    const QString linea = contenido.linea(p.linea);
    if (p.columna < linea.size()) {
        QTextLayout diseno(linea);
        disenar(diseno);
        return {p.linea, diseno.nextCursorPosition(int(p.columna), palabra ? QTextLayout::SkipWords
                                                                           : QTextLayout::SkipCharacters)};
    }
    return p.linea + 1 < contenido.numeroLineas() ? PosicionTexto{p.linea + 1, 0} : p;
}

PosicionTexto PanelLog::anterior(PosicionTexto p, bool palabra) const
{
    if (p.columna > 0) {
        QTextLayout diseno(contenido.linea(p.linea));
        disenar(diseno);
        return {p.linea, diseno.previousCursorPosition(int(p.columna), palabra ? QTextLayout::SkipWords
                                                                               : QTextLayout::SkipCharacters)};
    }
    return p.linea > 0 ? PosicionTexto{p.linea - 1, contenido.linea(p.linea - 1).size()} : p;
}

// The cursor may lie before or after ancla; callers get the two in text order.
std::pair<PosicionTexto, PosicionTexto> PanelLog::seleccion() const
{
    return {std::min(cursor, ancla), std::max(cursor, ancla)};
}

void PanelLog::paintEvent(QPaintEvent *)
{
    QPainter pintor(viewport());
    pintor.setPen(palette().text().color());
    const auto [desde, hasta] = seleccion();
    QTextCharFormat resaltado;
    resaltado.setBackground(palette().highlight());
    resaltado.setForeground(palette().highlightedText());
    const qsizetype primera = verticalScrollBar()->value();
    // One line more than fits whole: 100 pixels show 6 lines of 16 and the top of a seventh.
    const qsizetype ultima = std::min(contenido.numeroLineas(), primera + lineasVisibles() + 1);
    const int alto = altoLinea();
    int anchoVisto = 0;
    for (qsizetype l = primera; l < ultima; ++l) {
        QTextLayout diseno(contenido.linea(l));
        disenar(diseno);
        anchoVisto = std::max(anchoVisto, qCeil(diseno.lineAt(0).naturalTextWidth()));
        QList<QTextLayout::FormatRange> marcas;
        if (haySeleccion() && desde.linea <= l && l <= hasta.linea) {
            const qsizetype inicio = l == desde.linea ? desde.columna : 0;
            const qsizetype fin = l == hasta.linea ? hasta.columna : diseno.text().size();
            marcas.append({int(inicio), int(fin - inicio), resaltado});
        }
        const QPointF origen(origenX(), (l - primera) * alto);
        diseno.draw(&pintor, origen, marcas);
        if (hasFocus() && l == cursor.linea)
            diseno.drawCursor(&pintor, origen, int(cursor.columna));
    }
    // A line wider than the longest one by bytes still scrolls into view.
    if (anchoVisto > anchoTexto) {
        anchoTexto = anchoVisto;
        // This keeps the new width, since actualizarBarras measures again only when the longest
        // line changes.
        actualizarBarras();
    }
}

void PanelLog::resizeEvent(QResizeEvent *evento)
{
    QAbstractScrollArea::resizeEvent(evento);
    actualizarBarras();
}

void PanelLog::changeEvent(QEvent *evento)
{
    QAbstractScrollArea::changeEvent(evento);
    if (evento->type() == QEvent::FontChange) {
        // No line has this number, so the width is measured again in the new font.
        lineaMedida = -1;
        actualizarBarras();
    }
}

void PanelLog::actualizarBarras()
{
    const qsizetype masLarga = contenido.lineaMasLarga();
    const qsizetype bytes = contenido.lineaUtf8(masLarga).size();
    // Measuring is skipped while the longest line by bytes keeps its number and size, so adding
    // shorter lines does not cost a new measurement.
    if (masLarga != lineaMedida || bytes != bytesMedidos) {
        lineaMedida = masLarga;
        bytesMedidos = bytes;
        anchoTexto = fontMetrics().horizontalAdvance(contenido.linea(masLarga));
    }
    const int visibles = lineasVisibles();
    QScrollBar *vertical = verticalScrollBar();
    // 100 lines with 20 visible let the top line go from 0 to 80.
    vertical->setRange(0, int(std::max<qsizetype>(0, contenido.numeroLineas() - visibles)));
    vertical->setPageStep(visibles);
    QScrollBar *horizontal = horizontalScrollBar();
    const int ancho = viewport()->width();
    // Text of 500 pixels in a viewport of 300 gives 500 + 8 + 1 - 300 = 209: both margins, and one
    // pixel for a cursor at the end of the line.
    horizontal->setRange(0, std::max(0, anchoTexto + 2 * margen + 1 - ancho));
    horizontal->setPageStep(ancho);
}

void PanelLog::asegurarVisible()
{
    // Ranges come first, because setValue limits its value to them and a cursor on a line just
    // added could stay out of view.
    actualizarBarras();
    QScrollBar *vertical = verticalScrollBar();
    if (cursor.linea < vertical->value())
        vertical->setValue(int(cursor.linea));
    else if (cursor.linea >= vertical->value() + lineasVisibles())
        vertical->setValue(int(cursor.linea) - lineasVisibles() + 1);
    QScrollBar *horizontal = horizontalScrollBar();
    const int x = xDe(cursor);
    const int ancho = viewport()->width() - 2 * margen;
    // The cursor's line can be wider in pixels than the longest one by bytes, so the range must
    // grow before scrolling to x.
    if (x > anchoTexto) {
        anchoTexto = x;
        actualizarBarras();
    }
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + ancho)
        horizontal->setValue(x - ancho);
}

void PanelLog::mover(PosicionTexto destino, bool seleccionando)
{
    cursor = destino;
    if (!seleccionando)
        ancla = cursor;
    asegurarVisible();
    viewport()->update();
}

// An edit is recorded as the range of the new text plus the text it replaced. Typing "abc" at
// column 0 records 0 to 1, then stretches the end to 2 and 3, so one undo removes all three.
// Typing elsewhere, or over a selection, starts a new record.
void PanelLog::editar(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo, bool tecleado)
{
    // Must be read before reemplazar takes it out of contenido.
    const QString quitado = contenido.texto(desde, hasta);
    const PosicionTexto fin = contenido.reemplazar(desde, hasta, nuevo);
    // Letters typed one after another are undone together.
    if (tecleado && quitado.isEmpty() && ultimaEdicion && ultimaEdicion->quitado.isEmpty()
        && ultimaEdicion->hasta == desde)
        ultimaEdicion->hasta = fin;
    else
        ultimaEdicion = Edicion{desde, fin, quitado};
    mover(fin, false);
}

void PanelLog::insertar(const QString &nuevo, bool tecleado)
{
    // Without a selection both ends are the cursor and nothing is replaced; with one, an empty
    // nuevo deletes it.
    const auto [desde, hasta] = seleccion();
    editar(desde, hasta, nuevo, tecleado);
}

void PanelLog::borrar(bool haciaAtras)
{
    if (haySeleccion()) {
        insertar(QString());
        return;
    }
    // Going back from column 0 gives the end of the line above, so the range holds the line break
    // and the two lines are joined.
    const PosicionTexto otro = haciaAtras ? anterior(cursor, false) : siguiente(cursor, false);
    if (otro != cursor)
        editar(std::min(cursor, otro), std::max(cursor, otro), QString(), false);
}

void PanelLog::copiar() const
{
    if (haySeleccion()) {
        const auto [desde, hasta] = seleccion();
        QApplication::clipboard()->setText(contenido.texto(desde, hasta));
    }
}

void PanelLog::cortar()
{
    copiar();
    if (haySeleccion())
        insertar(QString());
}

void PanelLog::pegar()
{
    const QString pegado = QApplication::clipboard()->text();
    // Empty text, as when the clipboard holds an image, would delete the selection.
    if (!pegado.isEmpty())
        insertar(pegado);
}

void PanelLog::seleccionarTodo()
{
    ancla = {};
    cursor = contenido.fin();
    // Repaints without calling mover, so the view stays put although the cursor goes to the end.
    viewport()->update();
}

void PanelLog::deshacer()
{
    if (!ultimaEdicion)
        return;
    const Edicion hecha = *ultimaEdicion;
    // After typing "abc", puesto is "abc" and quitado is empty. The letters go, and the new record
    // is an empty range holding "abc" for the next call to put back. Only this one edit is
    // remembered.
    const QString puesto = contenido.texto(hecha.desde, hecha.hasta);
    const PosicionTexto fin = contenido.reemplazar(hecha.desde, hecha.hasta, hecha.quitado);
    // As in a plain text box, undoing again redoes.
    ultimaEdicion = Edicion{hecha.desde, fin, puesto};
    mover(fin, false);
}

bool PanelLog::moverPorTecla(QKeyEvent *evento)
{
    const qsizetype ultima = contenido.numeroLineas() - 1;
    // Keeps the x in pixels rather than the column. It is taken from the cursor each time, so
    // after crossing a short line the move goes on from where the cursor landed there.
    const auto vertical = [&](qsizetype lineas) {
        return enLinea(std::clamp<qsizetype>(cursor.linea + lineas, 0, ultima), xDe(cursor));
    };
    const auto pagina = [&](int signo) {
        // The view scrolls by as many lines as the cursor moves, which keeps the cursor on the
        // same screen row unless an end of the text is reached.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + signo * lineasVisibles());
        return vertical(signo * lineasVisibles());
    };
    struct Movimiento {
        QKeySequence::StandardKey mover;
        QKeySequence::StandardKey seleccionar;
        // Called only for the entry that matches, because pagina also scrolls.
        std::function<PosicionTexto()> destino;
    };
    const Movimiento movimientos[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, [&] { return siguiente(cursor, false); }},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, [&] { return anterior(cursor, false); }},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, [&] { return siguiente(cursor, true); }},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, [&] { return anterior(cursor, true); }},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, [&] { return vertical(1); }},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, [&] { return vertical(-1); }},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, [&] { return pagina(1); }},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, [&] { return pagina(-1); }},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return PosicionTexto{cursor.linea, 0}; }},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
         [&] { return PosicionTexto{cursor.linea, contenido.linea(cursor.linea).size()}; }},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, [] { return PosicionTexto{}; }},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, [&] { return contenido.fin(); }},
    };
    for (const Movimiento &m : movimientos) {
        if (evento->matches(m.mover) || evento->matches(m.seleccionar)) {
            mover(m.destino(), evento->matches(m.seleccionar));
            return true;
        }
    }
    return false;
}

// Commands are tested before text. Enter needs its own branch because isPrint rejects control
// characters; others return false and are left to the caller. Half of a surrogate pair is not
// printable alone, so it is let through separately.
bool PanelLog::editarPorTecla(QKeyEvent *evento)
{
    if (evento->matches(QKeySequence::Undo))
        deshacer();
    else if (evento->matches(QKeySequence::Cut))
        cortar();
    else if (evento->matches(QKeySequence::Paste))
        pegar();
    else if (evento->key() == Qt::Key_Backspace)
        borrar(true);
    else if (evento->matches(QKeySequence::Delete))
        borrar(false);
    else if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter)
        insertar(QStringLiteral("\n"));
    else if (const QString tecleado = evento->text();
             !tecleado.isEmpty()
             && std::all_of(tecleado.begin(), tecleado.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); }))
        insertar(tecleado, true);
    else
        return false;
    return true;
}

// Selecting, copying and moving come before the soloLectura_ test, so they also work in a
// read-only panel.
void PanelLog::keyPressEvent(QKeyEvent *evento)
{
    if (evento->matches(QKeySequence::SelectAll))
        seleccionarTodo();
    else if (evento->matches(QKeySequence::Copy))
        copiar();
    else if (!moverPorTecla(evento) && (soloLectura_ || !editarPorTecla(evento))) {
        QAbstractScrollArea::keyPressEvent(evento);
        return;
    }
    evento->accept();
}

void PanelLog::inputMethodEvent(QInputMethodEvent *evento)
{
    // Only committed text is inserted. It counts as typed, so it can join the letters before it in
    // one undo.
    if (!soloLectura_ && !evento->commitString().isEmpty())
        insertar(evento->commitString(), true);
    evento->accept();
}

QVariant PanelLog::inputMethodQuery(Qt::InputMethodQuery consulta) const
{
    switch (consulta) {
    case Qt::ImEnabled:
        return !soloLectura_;
    case Qt::ImCursorRectangle:
        return QRect(origenX() + xDe(cursor), int(cursor.linea - verticalScrollBar()->value()) * altoLinea(),
                     1, altoLinea());
    // This column is an index into the line returned for ImSurroundingText, so the two must stay
    // in step.
    case Qt::ImCursorPosition:
        return int(cursor.columna);
    case Qt::ImSurroundingText:
        return contenido.linea(cursor.linea);
    default:
        return QAbstractScrollArea::inputMethodQuery(consulta);
    }
}

void PanelLog::mousePressEvent(QMouseEvent *evento)
{
    if (evento->button() == Qt::LeftButton)
        mover(posicionEn(evento->position().toPoint()), evento->modifiers().testFlag(Qt::ShiftModifier));
}

void PanelLog::mouseMoveEvent(QMouseEvent *evento)
{
    // ancla stays where the press put it. mover scrolls to the cursor, so dragging past an edge
    // moves the view.
    if (evento->buttons() & Qt::LeftButton)
        mover(posicionEn(evento->position().toPoint()), true);
}

void PanelLog::mouseDoubleClickEvent(QMouseEvent *evento)
{
    if (evento->button() != Qt::LeftButton)
        return;
    const PosicionTexto aqui = posicionEn(evento->position().toPoint());
    // In "uno dos" a double click at column 1 gives fin = 4 and then a start of 0, so the space
    // after the word is selected too. At the end of a line with another below, fin falls on the
    // next line and the click just places the cursor.
    const PosicionTexto fin = siguiente(aqui, true);
    mover(fin.linea == aqui.linea ? anterior(fin, true) : aqui, false);
    mover(fin.linea == aqui.linea ? fin : aqui, true);
}

void PanelLog::contextMenuEvent(QContextMenuEvent *evento)
{
    QMenu menu(this);
    const bool editable = !soloLectura_;
    menu.addAction(QStringLiteral("&Deshacer"), this, &PanelLog::deshacer)
        ->setEnabled(editable && deshacerDisponible());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cor&tar"), this, &PanelLog::cortar)->setEnabled(editable && haySeleccion());
    menu.addAction(QStringLiteral("&Copiar"), this, &PanelLog::copiar)->setEnabled(haySeleccion());
    menu.addAction(QStringLiteral("&Pegar"), this, &PanelLog::pegar)
        ->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("&Eliminar"), this, [this] { insertar(QString()); })
        ->setEnabled(editable && haySeleccion());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Seleccionar &todo"), this, &PanelLog::seleccionarTodo);
    menu.exec(evento->globalPos());
}

void PanelLog::focusInEvent(QFocusEvent *evento)
{
    QAbstractScrollArea::focusInEvent(evento);
    // The cursor is drawn only with focus, so a change of focus needs a repaint.
    viewport()->update();
}

void PanelLog::focusOutEvent(QFocusEvent *evento)
{
    QAbstractScrollArea::focusOutEvent(evento);
    viewport()->update();
}
