#pragma once

#include "disenoLineas.h"
#include "textoLog.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <optional>

// An editable plain text box without wrap for large texts: the log pane "txtLog" with a
// million lines, the query box with a line of a megabyte. The text costs little more than its
// UTF-8 size (TextoLog) and only the lines in view, and of a long line only the part in view,
// are laid out and painted, so appending, scrolling and typing cost the same however long
// the text grows. It
// takes what the user does in any text box: caret and selection by keys and mouse, typing,
// Backspace, Delete, Enter, cut, copy, paste, select all, and undo of the last edit.
class CajaTextoGrande : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CajaTextoGrande(QWidget *padre = nullptr);

    const TextoLog &texto() const { return contenido; }
    // The whole text with "\n" between lines.
    QString textoCompleto() const { return contenido.texto(); }
    // Replaces the whole text, as the user pasting over a full selection would, but with
    // nothing to undo.
    void ponerTexto(const QString &texto);
    // The program's lines, by the rule of TextoLog::anadirLineas. They neither move the
    // caret nor scroll the pane, and they cannot be undone: the undo of what the user did
    // before them ends here.
    void anadirLineas(const QStringList &lineas);

    bool soloLectura() const { return soloLectura_; }
    void ponerSoloLectura(bool valor) { soloLectura_ = valor; }
    bool deshacerDisponible() const { return ultimaEdicion.has_value(); }
    PosicionTexto posicionCursor() const { return cursor; }
    // Clamped to the text.
    void ponerCursor(PosicionTexto p);
    // From the anchor to the caret, clamped to the text.
    void seleccionar(PosicionTexto ancla, PosicionTexto cursor);
    // In order; equal where nothing is selected.
    std::pair<PosicionTexto, PosicionTexto> seleccion() const;
    // As the user's edit: it can be undone and leaves the caret after it. Nothing where the
    // box is read-only.
    void reemplazarTexto(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo);

    // In the viewport's coordinates.
    QRect rectanguloCaracter(PosicionTexto p) const;
    PosicionTexto posicionEn(QPoint punto) const;
    // Scrolls until p is in view.
    void mostrar(PosicionTexto p);

protected:
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void changeEvent(QEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void inputMethodEvent(QInputMethodEvent *evento) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery consulta) const override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;

private:
    // [desde, hasta) holds what the edit put in; quitado is what stood there before.
    struct Edicion {
        PosicionTexto desde;
        PosicionTexto hasta;
        QString quitado;
    };

    int altoLinea() const;
    int lineasVisibles() const;
    int origenX() const;
    int xDe(PosicionTexto p) const;
    PosicionTexto siguiente(PosicionTexto p, bool palabra) const;
    PosicionTexto anterior(PosicionTexto p, bool palabra) const;
    PosicionTexto enLinea(qsizetype linea, int x) const;
    bool haySeleccion() const { return cursor != ancla; }
    PosicionTexto ajustada(PosicionTexto p) const;

    bool moverPorTecla(QKeyEvent *evento);
    bool editarPorTecla(QKeyEvent *evento);
    void mover(PosicionTexto destino, bool seleccionando);
    PosicionTexto cambiar(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo);
    void editar(PosicionTexto desde, PosicionTexto hasta, const QString &nuevo, bool tecleado);
    void insertar(const QString &nuevo, bool tecleado = false);
    void borrar(bool haciaAtras);
    void copiar() const;
    void cortar();
    void pegar();
    void seleccionarTodo();
    void deshacer();

    void actualizarBarras();
    // Screen readers follow the caret and the selection only when they listen.
    void avisarCursor(bool habiaSeleccion);

    TextoLog contenido;
    PosicionTexto cursor;
    PosicionTexto ancla;
    std::optional<Edicion> ultimaEdicion;
    bool soloLectura_ = false;
    DisenoLineas diseno;
    // Of the longest line, or where the caret went beyond it.
    int anchoTexto = 0;
};
