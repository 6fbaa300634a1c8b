/*
 * Lets screen readers read and edit a CajaTextoGrande through Qt's accessibility interfaces. A
 * factory, registered once, makes an interface object for a box when Qt asks for one; that object
 * keeps no text and answers by turning int offsets into positions of the box, or back, and calling
 * the box. Readings of a word or line around an offset run Qt's own algorithm on a short copy of
 * the nearby lines and shift the result to offsets of the whole text. The two functions at the end
 * go the other way and report changes of text, caret and selection as events.
 */
#include "accesibleCajaTexto.h"

#include "CajaTextoGrande.h"

#include <QAccessibleWidget>
#include <algorithm>

namespace {

// A text of its own for Qt's reading of boundaries, which asks for the whole text.
class TextoSuelto : public QAccessibleTextInterface {
public:
    explicit TextoSuelto(QString texto) : texto_(std::move(texto)) {}
    void selection(int, int *desde, int *hasta) const override { *desde = *hasta = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // hasta is exclusive, while mid() takes a length: text(2, 5) gives the three units 2, 3 and 4.
    QString text(int desde, int hasta) const override { return texto_.mid(desde, hasta - desde); }
    int characterCount() const override { return int(texto_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *desde, int *hasta) const override
    {
        *desde = *hasta = 0;
        return {};
    }

private:
    QString texto_;
};

class AccesibleCajaTexto : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit AccesibleCajaTexto(CajaTextoGrande *caja) : QAccessibleWidget(caja, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, such as focus and disabled, and adds what makes it a
        // text. readOnly and editable come from the same question, so they are always opposites.
        QAccessible::State estado = QAccessibleWidget::state();
        estado.multiLine = true;
        estado.selectableText = true;
        estado.readOnly = caja()->soloLectura();
        estado.editable = !caja()->soloLectura();
        return estado;
    }

    QString text(QAccessible::Text tipo) const override
    {
        // The value is the whole text; name, description and the rest stay as QAccessibleWidget
        // gives them.
        return tipo == QAccessible::Value ? caja()->textoCompleto() : QAccessibleWidget::text(tipo);
    }

    void *interface_cast(QAccessible::InterfaceType tipo) override
    {
        // The pointer travels as void *, so the cast must choose the base first: the bases lie at
        // different addresses within the object, and a plain this would make Qt call through the
        // wrong one.
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (tipo == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }

    // The box has one selection at most.
    void selection(int indice, int *desde, int *hasta) const override
    {
        *desde = *hasta = 0;
        const auto [inicio, fin] = caja()->seleccion();
        // Equal ends mean a caret with nothing selected. That case, and an index other than 0,
        // leave both outputs at 0.
        if (indice == 0 && inicio != fin) {
            *desde = desplazamiento(inicio);
            *hasta = desplazamiento(fin);
        }
    }
    int selectionCount() const override
    {
        const auto [inicio, fin] = caja()->seleccion();
        return inicio != fin ? 1 : 0;
    }
    void addSelection(int desde, int hasta) override { setSelection(0, desde, hasta); }
    void removeSelection(int indice) override
    {
        // Setting the caret where it already stands drops the selection without moving it.
        if (indice == 0)
            caja()->ponerCursor(caja()->posicionCursor());
    }
    void setSelection(int indice, int desde, int hasta) override
    {
        if (indice == 0)
            caja()->seleccionar(posicion(desde), posicion(hasta));
    }

    int cursorPosition() const override { return desplazamiento(caja()->posicionCursor()); }
    void setCursorPosition(int p) override { caja()->ponerCursor(posicion(p)); }

    QString text(int desde, int hasta) const override
    {
        // An empty or reversed range gives an empty string without asking the box.
        return desde < hasta ? caja()->texto().texto(posicion(desde), posicion(hasta)) : QString();
    }
    int characterCount() const override { return int(caja()->texto().longitudUtf16()); }

    QString textBeforeOffset(int p, QAccessible::TextBoundaryType tipo, int *desde, int *hasta) const override
    {
        return alrededor(p, tipo, desde, hasta, &QAccessibleTextInterface::textBeforeOffset);
    }
    QString textAfterOffset(int p, QAccessible::TextBoundaryType tipo, int *desde, int *hasta) const override
    {
        return alrededor(p, tipo, desde, hasta, &QAccessibleTextInterface::textAfterOffset);
    }
    QString textAtOffset(int p, QAccessible::TextBoundaryType tipo, int *desde, int *hasta) const override
    {
        return alrededor(p, tipo, desde, hasta, &QAccessibleTextInterface::textAtOffset);
    }

    QRect characterRect(int p) const override
    {
        // The box answers in viewport coordinates and Qt expects screen ones. Moving the corner is
        // enough, as the size is the same in both.
        const QRect r = caja()->rectanguloCaracter(posicion(p));
        return QRect(caja()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &punto) const override
    {
        // The reverse of characterRect: screen to viewport. A point outside the viewport, over a
        // scroll bar for instance, gives -1 instead of the nearest character.
        const QPoint local = caja()->viewport()->mapFromGlobal(punto);
        return caja()->viewport()->rect().contains(local) ? desplazamiento(caja()->posicionEn(local)) : -1;
    }
    void scrollToSubstring(int desde, int hasta) override
    {
        // The end is shown first and the start last, so where the range does not fit in the view
        // it is the start that stays visible.
        caja()->mostrar(posicion(hasta));
        caja()->mostrar(posicion(desde));
    }
    // Plain text: the same for all of it.
    QString attributes(int, int *desde, int *hasta) const override
    {
        *desde = 0;
        *hasta = characterCount();
        return {};
    }

    // Deleting is replacing with nothing, and inserting is replacing the empty range p to p, so
    // edits of the three kinds reach the box by one path.
    void deleteText(int desde, int hasta) override { replaceText(desde, hasta, QString()); }
    void insertText(int p, const QString &texto) override { replaceText(p, p, texto); }
    void replaceText(int desde, int hasta, const QString &texto) override
    {
        // The ends may come in either order: 7 and 3 replace the same range as 3 and 7.
        caja()->reemplazarTexto(posicion(std::min(desde, hasta)), posicion(std::max(desde, hasta)), texto);
    }

private:
    // The cast is unchecked; it holds because crearAccesible makes this object only after a
    // qobject_cast to the same class.
    CajaTextoGrande *caja() const { return static_cast<CajaTextoGrande *>(widget()); }
    int desplazamiento(PosicionTexto p) const { return int(caja()->texto().desplazamiento(p)); }
    PosicionTexto posicion(int p) const { return caja()->texto().posicionEn(p); }

    using Lectura = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    // Qt's reading over the lines around the offset only, the one before and the one after,
    // so a million lines cost no more than three; reading with no boundary takes it all.
    QString alrededor(int p, QAccessible::TextBoundaryType tipo, int *desde, int *hasta, Lectura lectura) const
    {
        if (tipo == QAccessible::NoBoundary)
            return (static_cast<const QAccessibleTextInterface *>(this)->*lectura)(p, tipo, desde, hasta);
        const TextoLog &texto = caja()->texto();
        // Qt uses -1 for the end of the text. It must become a real offset here, before the line
        // is looked up and base is subtracted.
        if (p == -1)
            p = characterCount();
        const qsizetype linea = posicion(p).linea;
        const PosicionTexto inicio{std::max<qsizetype>(0, linea - 1), 0};
        const PosicionTexto fin = linea + 2 < texto.numeroLineas() ? PosicionTexto{linea + 2, 0} : texto.fin();
        const int base = desplazamiento(inicio);
        const TextoSuelto suelto(texto.texto(inicio, fin));
        // TextoSuelto overrides none of the three readings, so the member pointer runs Qt's
        // default on the copy. The offset must be relative to it: with base 500, p 530 is read at
        // 30, and a result of 28 to 35 goes back as 528 to 535.
        const QString resultado = (suelto.*lectura)(p - base, tipo, desde, hasta);
        // A negative start is Qt's sign that nothing was found and must reach the caller
        // unshifted.
        if (*desde >= 0) {
            *desde += base;
            *hasta += base;
        }
        return resultado;
    }
};

// Qt calls this with the names of the object's class and its base classes in turn, so a class
// derived from the box is served too. nullptr lets Qt try its other factories; an object returned
// belongs to Qt from then on.
QAccessibleInterface *crearAccesible(const QString &clase, QObject *objeto)
{
    if (clase == QLatin1String("CajaTextoGrande"))
        if (auto *caja = qobject_cast<CajaTextoGrande *>(objeto))
            return new AccesibleCajaTexto(caja);
    return nullptr;
}

} // namespace

void instalarAccesibleCajaTexto()
{
    // A static local is initialised once, even with several threads, so calling this for each new
    // box registers a single factory.
    static const bool instalada = [] {
        QAccessible::installFactory(crearAccesible);
        return true;
    }();
    Q_UNUSED(instalada);
}

void avisarTextoCambiado(QObject *caja, qsizetype desde, const QString &quitado, const QString &puesto)
{
    if (quitado.isEmpty() && puesto.isEmpty())
        return;
    // Qt has one event class for each case. Replacing "ab" with "c" goes out as a single update,
    // not as a removal and an insertion, and when nothing changed no event is sent.
    if (quitado.isEmpty()) {
        QAccessibleTextInsertEvent evento(caja, int(desde), puesto);
        QAccessible::updateAccessibility(&evento);
    } else if (puesto.isEmpty()) {
        QAccessibleTextRemoveEvent evento(caja, int(desde), quitado);
        QAccessible::updateAccessibility(&evento);
    } else {
        QAccessibleTextUpdateEvent evento(caja, int(desde), quitado, puesto);
        QAccessible::updateAccessibility(&evento);
    }
}

void avisarCursorMovido(QObject *caja, qsizetype cursor, std::optional<std::pair<qsizetype, qsizetype>> seleccion)
{
    QAccessibleTextCursorEvent movido(caja, int(cursor));
    QAccessible::updateAccessibility(&movido);
    // No value means the selection has nothing to report, and the caret event goes alone.
    if (seleccion) {
        QAccessibleTextSelectionEvent seleccionada(caja, int(seleccion->first), int(seleccion->second));
        QAccessible::updateAccessibility(&seleccionada);
    }
}
