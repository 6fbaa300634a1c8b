/*
 * Edits and paints text by line and column: contenido stores it, diseno measures and paints single
 * lines, and cursor and ancla are the two ends of the selection. User edits come from the key,
 * input method and menu handlers through insertar or borrar to editar, which has cambiar alter the
 * text and mover place the caret. Loading and undo call cambiar directly. cambiar must drop the
 * layout of what it altered, and mover scrolls, repaints and reports the caret. The vertical bar
 * counts lines, the horizontal one pixels.
 */
#include "CajaTextoGrande.h"

#include "accesibleCajaTexto.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <functional>

namespace {

// Space between the frame and the text, as a text box leaves it.
constexpr int margen = 4;

} // namespace

CajaTextoGrande::CajaTextoGrande(QWidget *padre) : QAbstractScrollArea(padre)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(20);
    // The font goes first, because actualizarBarras measures a line through diseno.
    diseno.ponerFuente(font());
    actualizarBarras();
    instalarAccesibleCajaTexto();
}

void CajaTextoGrande::ponerTexto(const QString &texto)
{
    // Calls cambiar and not editar, so loading works in a read-only box too.
    cambiar({}, contenido.fin(), texto);
    // The old caret may lie beyond the new text, so it is reset before anything paints or reports
    // it.
    cursor = ancla = {};
    ultimaEdicion.reset();
    actualizarBarras();
    viewport()->update();
    avisarCursor(true);
}

PosicionTexto CajaTextoGrande::ajustada(PosicionTexto p) const
{
    p.linea = std::clamp<qsizetype>(p.linea, 0, contenido.numeroLineas() - 1);
    p.columna = std::clamp<qsizetype>(p.columna, 0, contenido.linea(p.linea).size());
    return p;
}

void CajaTextoGrande::ponerCursor(PosicionTexto p)
{
    mover(ajustada(p), false);
}

void CajaTextoGrande::seleccionar(PosicionTexto ancla, PosicionTexto cursor)
{
    // Sets both ends to the anchor; the second call then moves only the caret.
    ponerCursor(ancla);
    mover(ajustada(cursor), true);
}

void CajaTextoGrande::reemplazarTexto(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo)
{
    if (!soloLectura_)
        editar(ajustada(desde), ajustada(hasta), nuevo, false);
}

void CajaTextoGrande::anadirLineas(const QStringList &lineas)
{
    if (lineas.isEmpty())
        return;
    // The last line changes only where it was empty.
    diseno.olvidarDesde(contenido.numeroLineas() - 1, 0);
    const bool avisar = QAccessible::isActive();
    // The old end and its offset are read before the append, because the text reported as inserted
    // runs from there to the new end.
    const PosicionTexto finAnterior = contenido.fin();
    const qsizetype desplazamientoFin = avisar ? contenido.longitudUtf16() : 0;
    contenido.anadirLineas(lineas);
    ultimaEdicion.reset();
    actualizarBarras();
    viewport()->update();
    if (avisar)
        avisarTextoCambiado(this, desplazamientoFin, QString(), contenido.texto(finAnterior, contenido.fin()));
}

int CajaTextoGrande::altoLinea() const
{
    return fontMetrics().lineSpacing();
}

int CajaTextoGrande::lineasVisibles() const
{
    // Counts whole lines only: 100 pixels at 16 a line give 6. At least 1, so a page key still
    // moves in a very low box.
    return std::max(1, viewport()->height() / altoLinea());
}

int CajaTextoGrande::origenX() const
{
    // Where column 0 falls in the viewport; scrolled right by 30 pixels, it is 4 - 30 = -26.
    return margen - horizontalScrollBar()->value();
}

int CajaTextoGrande::xDe(PosicionTexto p) const
{
    return diseno.x(p.linea, contenido.linea(p.linea), p.columna);
}

PosicionTexto CajaTextoGrande::enLinea(qsizetype linea, int x) const
{
    return {linea, diseno.columnaEn(linea, contenido.linea(linea), x)};
}

PosicionTexto CajaTextoGrande::posicionEn(QPoint punto) const
{
    const qsizetype linea = std::clamp<qsizetype>(verticalScrollBar()->value() + punto.y() / altoLinea(),
                                                  0, contenido.numeroLineas() - 1);
    return enLinea(linea, punto.x() - origenX());
}

// At the end of a line the step crosses the break to column 0 of the next, which is how Delete
// joins two lines. At the end of the text p comes back unchanged, and borrar relies on that.
PosicionTexto CajaTextoGrande::siguiente(PosicionTexto p, bool palabra) const
{
    const QString linea = contenido.linea(p.linea);
    if (p.columna < linea.size())
        return {p.linea, diseno.siguiente(linea, p.columna, palabra)};
    return p.linea + 1 < contenido.numeroLineas() ? PosicionTexto{p.linea + 1, 0} : p;
}

PosicionTexto CajaTextoGrande::anterior(PosicionTexto p, bool palabra) const
{
    if (p.columna > 0)
        return {p.linea, diseno.anterior(contenido.linea(p.linea), p.columna, palabra)};
    return p.linea > 0 ? PosicionTexto{p.linea - 1, contenido.linea(p.linea - 1).size()} : p;
}

std::pair<PosicionTexto, PosicionTexto> CajaTextoGrande::seleccion() const
{
    return {std::min(cursor, ancla), std::max(cursor, ancla)};
}

void CajaTextoGrande::paintEvent(QPaintEvent *)
{
    QPainter pintor(viewport());
    pintor.setPen(palette().text().color());
    const auto [desde, hasta] = seleccion();
    DisenoLineas::Pintura p;
    p.desdeX = horizontalScrollBar()->value();
    p.hastaX = p.desdeX + viewport()->width();
    p.resaltado.setBackground(palette().highlight());
    p.resaltado.setForeground(palette().highlightedText());
    const qsizetype primera = verticalScrollBar()->value();
    // One line more than the whole ones, for the line cut off at the bottom edge.
    const qsizetype ultima = std::min(contenido.numeroLineas(), primera + lineasVisibles() + 1);
    for (qsizetype l = primera; l < ultima; ++l) {
        const QString linea = contenido.linea(l);
        p.seleccionDesde = desde.linea < l ? 0 : desde.linea == l ? desde.columna : linea.size();
        p.seleccionHasta = hasta.linea > l ? linea.size() : hasta.linea == l ? hasta.columna : 0;
        // -1 means no caret on this line.
        p.cursor = hasFocus() && l == cursor.linea ? cursor.columna : -1;
        diseno.pintar(pintor, QPointF(origenX(), (l - primera) * altoLinea()), l, linea, p);
    }
}

void CajaTextoGrande::resizeEvent(QResizeEvent *evento)
{
    QAbstractScrollArea::resizeEvent(evento);
    actualizarBarras();
}

void CajaTextoGrande::changeEvent(QEvent *evento)
{
    QAbstractScrollArea::changeEvent(evento);
    if (evento->type() == QEvent::FontChange) {
        diseno.ponerFuente(font());
        actualizarBarras();
    }
}

void CajaTextoGrande::actualizarBarras()
{
    const qsizetype masLarga = contenido.lineaMasLarga();
    // The width only grows here; cambiar sets it to 0 so that it can shrink after an edit.
    anchoTexto = std::max(anchoTexto, diseno.ancho(masLarga, contenido.linea(masLarga)));
    const int visibles = lineasVisibles();
    QScrollBar *vertical = verticalScrollBar();
    // The highest value puts the last line at the bottom: 100 lines with 30 visible give 0 to 70.
    vertical->setRange(0, int(std::max<qsizetype>(0, contenido.numeroLineas() - visibles)));
    vertical->setPageStep(visibles);
    QScrollBar *horizontal = horizontalScrollBar();
    const int ancho = viewport()->width();
    // A text 500 pixels wide in a viewport of 300 gives 500 + 8 + 1 - 300 = 209.
    horizontal->setRange(0, std::max(0, anchoTexto + 2 * margen + 1 - ancho));
    horizontal->setPageStep(ancho);
}

QRect CajaTextoGrande::rectanguloCaracter(PosicionTexto p) const
{
    const QString linea = contenido.linea(p.linea);
    // At the end of the line there is no next column, so the width below falls to its minimum of 1
    // pixel.
    const qsizetype siguienteColumna = p.columna < linea.size() ? diseno.siguiente(linea, p.columna, false) : p.columna;
    const int x = xDe(p);
    return QRect(origenX() + x, int(p.linea - verticalScrollBar()->value()) * altoLinea(),
                 std::max(1, xDe({p.linea, siguienteColumna}) - x), altoLinea());
}

void CajaTextoGrande::mostrar(PosicionTexto p)
{
    // The ranges must be current first: after an edit that adds lines, setValue would be cut to
    // the old maximum.
    actualizarBarras();
    QScrollBar *vertical = verticalScrollBar();
    if (p.linea < vertical->value())
        vertical->setValue(int(p.linea));
    else if (p.linea >= vertical->value() + lineasVisibles())
        vertical->setValue(int(p.linea) - lineasVisibles() + 1);
    QScrollBar *horizontal = horizontalScrollBar();
    const int x = xDe(p);
    const int ancho = viewport()->width() - 2 * margen;
    // The caret can stand further right than the width known so far; the range is widened before
    // the bar is moved there.
    if (x > anchoTexto) {
        anchoTexto = x;
        actualizarBarras();
    }
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + ancho)
        horizontal->setValue(x - ancho);
}

void CajaTextoGrande::mover(PosicionTexto destino, bool seleccionando)
{
    // Read before the ends change, so that avisarCursor can report a selection that this move
    // ends.
    const bool habiaSeleccion = haySeleccion();
    cursor = destino;
    if (!seleccionando)
        ancla = cursor;
    mostrar(cursor);
    viewport()->update();
    avisarCursor(habiaSeleccion);
}

void CajaTextoGrande::avisarCursor(bool habiaSeleccion)
{
    if (!QAccessible::isActive())
        return;
    const auto [desde, hasta] = seleccion();
    // The range is also sent when a selection has just gone, with two equal ends, so the listener
    // learns that it is empty. A plain caret move sends none.
    avisarCursorMovido(this, contenido.desplazamiento(cursor),
                       haySeleccion() || habiaSeleccion
                           ? std::optional(std::pair(contenido.desplazamiento(desde), contenido.desplazamiento(hasta)))
                           : std::nullopt);
}

PosicionTexto CajaTextoGrande::cambiar(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo)
{
    const bool avisar = QAccessible::isActive();
    // The offset and the removed text are read before the replacement, while desde and hasta still
    // mark the old text. The copies are made only when something listens.
    const qsizetype inicio = avisar ? contenido.desplazamiento(desde) : 0;
    const QString quitado = avisar ? contenido.texto(desde, hasta) : QString();
    const PosicionTexto fin = contenido.reemplazar(desde, hasta, nuevo);
    if (avisar)
        avisarTextoCambiado(this, inicio, quitado, contenido.texto(desde, fin));
    // An edit within one line spoils only that line's layout from desde on. Adding or removing a
    // line break renumbers the lines below, so the whole layout goes.
    if (desde.linea == hasta.linea && fin.linea == desde.linea)
        diseno.olvidarDesde(desde.linea, desde.columna);
    else
        diseno.olvidar();
    // Forces a new measure. Each caller must then reach actualizarBarras, as ponerTexto does
    // directly and the others through mover.
    anchoTexto = 0;
    return fin;
}

// Typing "a", "b", "c" from column 0 leaves one record covering columns 0 to 3, because each
// letter starts where the record ends and nothing was removed. Letters typed right after a paste
// that replaced nothing join its record too. Typing over a selection or away from the record's end
// starts a new one.
void CajaTextoGrande::editar(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo, bool tecleado)
{
    const QString quitado = contenido.texto(desde, hasta);
    const PosicionTexto fin = cambiar(desde, hasta, nuevo);
    // Letters typed one after another are undone together.
    if (tecleado && quitado.isEmpty() && ultimaEdicion && ultimaEdicion->quitado.isEmpty()
        && ultimaEdicion->hasta == desde)
        ultimaEdicion->hasta = fin;
    else
        ultimaEdicion = Edicion{desde, fin, quitado};
    mover(fin, false);
}

void CajaTextoGrande::insertar(const QString &nuevo, bool tecleado)
{
    // With nothing selected both ends are the caret, so this is a plain insertion; with an empty
    // nuevo it deletes the selection.
    const auto [desde, hasta] = seleccion();
    editar(desde, hasta, nuevo, tecleado);
}

void CajaTextoGrande::borrar(bool haciaAtras)
{
    if (haySeleccion()) {
        insertar(QString());
        return;
    }
    const PosicionTexto otro = haciaAtras ? anterior(cursor, false) : siguiente(cursor, false);
    // At either end of the text there is nothing to delete, and skipping the edit keeps the undo
    // record.
    if (otro != cursor)
        editar(std::min(cursor, otro), std::max(cursor, otro), QString(), false);
}

void CajaTextoGrande::copiar() const
{
    if (haySeleccion()) {
        const auto [desde, hasta] = seleccion();
        QApplication::clipboard()->setText(contenido.texto(desde, hasta));
    }
}

void CajaTextoGrande::cortar()
{
    copiar();
    if (haySeleccion())
        insertar(QString());
}

void CajaTextoGrande::pegar()
{
    const QString pegado = QApplication::clipboard()->text();
    // An empty clipboard must not reach insertar, which would delete the selection.
    if (!pegado.isEmpty())
        insertar(pegado);
}

void CajaTextoGrande::seleccionarTodo()
{
    const bool habiaSeleccion = haySeleccion();
    // Sets the ends without mover, so the view does not scroll to the end of the text.
    ancla = {};
    cursor = contenido.fin();
    viewport()->update();
    avisarCursor(habiaSeleccion);
}

void CajaTextoGrande::deshacer()
{
    if (!ultimaEdicion)
        return;
    const Edicion hecha = *ultimaEdicion;
    // Read before it is replaced, to become the removed text of the new record. Undoing a typed
    // "abc" leaves an empty range holding "abc", and the next undo puts it back.
    const QString puesto = contenido.texto(hecha.desde, hecha.hasta);
    const PosicionTexto fin = cambiar(hecha.desde, hecha.hasta, hecha.quitado);
    // As in a plain text box, undoing again redoes.
    ultimaEdicion = Edicion{hecha.desde, fin, puesto};
    mover(fin, false);
}

bool CajaTextoGrande::moverPorTecla(QKeyEvent *evento)
{
    const qsizetype ultima = contenido.numeroLineas() - 1;
    const auto vertical = [&](qsizetype lineas) {
        // Keeps the caret's place in pixels, not its column, since characters differ in width.
        return enLinea(std::clamp<qsizetype>(cursor.linea + lineas, 0, ultima), xDe(cursor));
    };
    const auto pagina = [&](int signo) {
        // The view scrolls by the same number of lines as the caret, which so keeps its row except
        // near the ends of the text.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + signo * lineasVisibles());
        return vertical(signo * lineasVisibles());
    };
    struct Movimiento {
        QKeySequence::StandardKey mover;
        QKeySequence::StandardKey seleccionar;
        // A function, so that only the matching key's destination is worked out; pagina also
        // scrolls.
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

// Returns false for a key that edits nothing, so that keyPressEvent can pass it on. Surrogates are
// let through because isPrint() judges one UTF-16 unit at a time and an emoji arrives as two.
// Control characters such as Tab fail the test.
bool CajaTextoGrande::editarPorTecla(QKeyEvent *evento)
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

void CajaTextoGrande::keyPressEvent(QKeyEvent *evento)
{
    // Selecting, copying and moving work in a read-only box too; the editing keys are tried only
    // when it is editable. A key nobody takes goes to the base class and skips the accept() below.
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

void CajaTextoGrande::inputMethodEvent(QInputMethodEvent *evento)
{
    // Only finished text goes in, and it counts as typed, so it can join the undo record of the
    // letters before it.
    if (!soloLectura_ && !evento->commitString().isEmpty())
        insertar(evento->commitString(), true);
    evento->accept();
}

QVariant CajaTextoGrande::inputMethodQuery(Qt::InputMethodQuery consulta) const
{
    switch (consulta) {
    case Qt::ImEnabled:
        return !soloLectura_;
    case Qt::ImCursorRectangle:
        return QRect(rectanguloCaracter(cursor).topLeft(), QSize(1, altoLinea()));
    // Counted within the text given for ImSurroundingText, which is the caret's line alone; the
    // two must stay in step.
    case Qt::ImCursorPosition:
        return int(cursor.columna);
    case Qt::ImSurroundingText:
        return contenido.linea(cursor.linea);
    default:
        return QAbstractScrollArea::inputMethodQuery(consulta);
    }
}

void CajaTextoGrande::mousePressEvent(QMouseEvent *evento)
{
    if (evento->button() == Qt::LeftButton)
        mover(posicionEn(evento->position().toPoint()), evento->modifiers().testFlag(Qt::ShiftModifier));
}

void CajaTextoGrande::mouseMoveEvent(QMouseEvent *evento)
{
    if (evento->buttons() & Qt::LeftButton)
        mover(posicionEn(evento->position().toPoint()), true);
}

void CajaTextoGrande::mouseDoubleClickEvent(QMouseEvent *evento)
{
    if (evento->button() != Qt::LeftButton)
        return;
    const PosicionTexto aqui = posicionEn(evento->position().toPoint());
    // One word forward, then one back from there, finds both ends of the selection. From the end
    // of a line with another below, the forward step leaves the line; both moves then go to aqui
    // and nothing is selected.
    const PosicionTexto fin = siguiente(aqui, true);
    mover(fin.linea == aqui.linea ? anterior(fin, true) : aqui, false);
    mover(fin.linea == aqui.linea ? fin : aqui, true);
}

void CajaTextoGrande::contextMenuEvent(QContextMenuEvent *evento)
{
    QMenu menu(this);
    // The editing methods below do not look at soloLectura_ themselves, so their entries must be
    // disabled here, just as keyPressEvent holds back their keys.
    const bool editable = !soloLectura_;
    menu.addAction(QStringLiteral("&Deshacer"), this, &CajaTextoGrande::deshacer)
        ->setEnabled(editable && deshacerDisponible());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cor&tar"), this, &CajaTextoGrande::cortar)->setEnabled(editable && haySeleccion());
    menu.addAction(QStringLiteral("&Copiar"), this, &CajaTextoGrande::copiar)->setEnabled(haySeleccion());
    menu.addAction(QStringLiteral("&Pegar"), this, &CajaTextoGrande::pegar)
        ->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("&Eliminar"), this, [this] { insertar(QString()); })
        ->setEnabled(editable && haySeleccion());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Seleccionar &todo"), this, &CajaTextoGrande::seleccionarTodo);
    menu.exec(evento->globalPos());
}

void CajaTextoGrande::focusInEvent(QFocusEvent *evento)
{
    QAbstractScrollArea::focusInEvent(evento);
    // The caret is painted only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void CajaTextoGrande::focusOutEvent(QFocusEvent *evento)
{
    QAbstractScrollArea::focusOutEvent(evento);
    viewport()->update();
}
