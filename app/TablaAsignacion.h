#pragma once

#include <QPersistentModelIndex>
#include <QTableView>
#include <optional>

class ModeloAsignacion;
class QLineEdit;

// The folder assignment table "tablaAsignacion": a key/value grid over a ModeloAsignacion
// whose current cell always shows its editor. Every change typed into the editor is taken
// into the model at once; the keys of the grid (Insert, Down on the last row, Ctrl+Up/Down,
// Ctrl+Delete, Escape, Tab) are handled here. The editor holds the focus whenever the
// table does, so the focus leaving the table means leaving the editor as well.
class TablaAsignacion : public QTableView {
    Q_OBJECT

public:
    explicit TablaAsignacion(QWidget *padre = nullptr);

    // Only a ModeloAsignacion is shown; the table then starts on its first cell.
    void setModel(QAbstractItemModel *modelo) override;
    ModeloAsignacion *modeloAsignacion() const { return modelo_; }

    QLineEdit *editorCelda() const { return editor_; }

    // Makes (fila, columna) the current cell, as moving there with the keyboard does: a
    // refused text is reported, a blank row left behind is deleted.
    void irACelda(int fila, int columna);
    // Ctrl+Delete and "&Eliminar": deletes the current row; the row below takes its place,
    // or the row above when it was the last one. Nothing happens while the list is empty.
    void eliminarFilaActual();

signals:
    // An edit the model refused, for the standard error box.
    void edicionRechazada(const QString &mensaje);

protected:
    void currentChanged(const QModelIndex &actual, const QModelIndex &anterior) override;
    void rowsAboutToBeRemoved(const QModelIndex &padre, int desde, int hasta) override;
    void updateEditorGeometries() override;
    void keyPressEvent(QKeyEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool atenderTecla(QKeyEvent *evento);
    bool moverConTabulador(bool adelante);
    void insertarFilaEnBlanco();
    void anadirFilaAlFinal();
    void deshacerCelda();
    void alEditar(const QString &texto);
    void salirDeCelda();
    void entrarEnCelda();
    void colocarEditor();
    void alCambiarDatos(const QModelIndex &desde, const QModelIndex &hasta);
    void alReiniciarModelo();
    QString valorCelda() const;

    ModeloAsignacion *modelo_ = nullptr;
    QLineEdit *editor_ = nullptr;
    // The cell the editor stands on.
    QPersistentModelIndex celda_;
    int columnaCelda_ = 0;
    // The row's line when the cell was entered, for Escape; none when it was the blank row
    // shown by an empty list.
    std::optional<QString> lineaAlEntrar_;
    // The table moves the current cell itself: no leaving and entering on the way.
    bool moviendo_ = false;
    bool moviendoAntesDeEliminar_ = false;
    // A typed change is being taken into the model: the editor already shows it.
    bool tomando_ = false;
    bool reenviando_ = false;
};
