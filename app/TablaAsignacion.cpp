#include "TablaAsignacion.h"

#include "modeloAsignacion.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

constexpr int anchoColumnaCodigo = 248;

} // namespace

TablaAsignacion::TablaAsignacion(QWidget *padre) : QTableView(padre)
{
    // The cells are edited only through the one editor of the current cell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(true);

    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textEdited, this, &TablaAsignacion::alEditar);
    // Focus given to the table goes to its editor.
    setFocusProxy(editor_);
    verticalHeader()->setDefaultSectionSize(editor_->sizeHint().height() + 1);
}

void TablaAsignacion::setModel(QAbstractItemModel *modelo)
{
    if (modelo_)
        disconnect(modelo_, nullptr, this, nullptr);
    modelo_ = qobject_cast<ModeloAsignacion *>(modelo);
    QTableView::setModel(modelo_);
    celda_ = QPersistentModelIndex();
    if (!modelo_) {
        editor_->hide();
        return;
    }
    horizontalHeader()->setSectionResizeMode(ModeloAsignacion::columnaCodigo, QHeaderView::Interactive);
    horizontalHeader()->resizeSection(ModeloAsignacion::columnaCodigo, anchoColumnaCodigo);

    connect(modelo_, &QAbstractItemModel::dataChanged, this, &TablaAsignacion::alCambiarDatos);
    connect(modelo_, &QAbstractItemModel::modelReset, this, &TablaAsignacion::alReiniciarModelo);
    connect(modelo_, &QAbstractItemModel::rowsRemoved, this, [this] {
        moviendo_ = moviendoAntesDeEliminar_;
        if (!moviendo_ && !celda_.isValid()) {
            QScopedValueRollback<bool> propio(moviendo_, true);
            if (!currentIndex().isValid())
                setCurrentIndex(modelo_->index(0, columnaCelda_));
            entrarEnCelda();
        }
    });
    alReiniciarModelo();
}

// Rows taken away under the current cell: the selection model picks another current cell
// while the row still stands; the cell is entered once the row is gone.
void TablaAsignacion::rowsAboutToBeRemoved(const QModelIndex &padre, int desde, int hasta)
{
    moviendoAntesDeEliminar_ = moviendo_;
    moviendo_ = true;
    QTableView::rowsAboutToBeRemoved(padre, desde, hasta);
}

QString TablaAsignacion::valorCelda() const
{
    return celda_.isValid() ? celda_.data(Qt::EditRole).toString() : QString();
}

void TablaAsignacion::entrarEnCelda()
{
    celda_ = currentIndex();
    if (!celda_.isValid())
        return;
    columnaCelda_ = celda_.column();
    if (modelo_->numeroFilas() == 0)
        lineaAlEntrar_.reset();
    else
        lineaAlEntrar_ = modelo_->linea(celda_.row());
    editor_->setText(valorCelda());
    editor_->selectAll();
    colocarEditor();
    editor_->show();
}

// A text still in the editor that the model did not take (the duplicate rule) is refused
// now, and the cell shows again what the row holds.
void TablaAsignacion::salirDeCelda()
{
    if (!celda_.isValid())
        return;
    const QString texto = editor_->text();
    if (texto == valorCelda())
        return;
    std::optional<ModeloAsignacion::Rechazo> rechazo;
    {
        QScopedValueRollback<bool> tomando(tomando_, true);
        rechazo = modelo_->cambiarCelda(celda_.row(), celda_.column(), texto);
    }
    editor_->setText(valorCelda());
    if (rechazo)
        emit edicionRechazada(rechazo->mensaje);
}

void TablaAsignacion::currentChanged(const QModelIndex &actual, const QModelIndex &anterior)
{
    QTableView::currentChanged(actual, anterior);
    if (moviendo_ || !modelo_)
        return;
    QScopedValueRollback<bool> propio(moviendo_, true);
    const int filaAnterior = celda_.isValid() ? celda_.row() : -1;
    salirDeCelda();
    // A blank row of the list does not outlive the current row's moving away from it.
    if (filaAnterior >= 0 && filaAnterior != currentIndex().row()
        && modelo_->filaEnBlanco(filaAnterior))
        modelo_->eliminarFila(filaAnterior);
    entrarEnCelda();
}

void TablaAsignacion::irACelda(int fila, int columna)
{
    if (!modelo_)
        return;
    const QModelIndex destino = modelo_->index(fila, columna);
    if (!destino.isValid())
        return;
    if (destino == currentIndex()) {
        // Still the cell where the editor stands, but it is entered anew.
        QScopedValueRollback<bool> propio(moviendo_, true);
        salirDeCelda();
        entrarEnCelda();
        return;
    }
    setCurrentIndex(destino);
}

void TablaAsignacion::eliminarFilaActual()
{
    if (!modelo_ || modelo_->numeroFilas() == 0 || !currentIndex().isValid())
        return;
    const int fila = currentIndex().row();
    const int columna = currentIndex().column();
    {
        QScopedValueRollback<bool> propio(moviendo_, true);
        modelo_->eliminarFila(fila);
        setCurrentIndex(modelo_->index(qMin(fila, modelo_->rowCount() - 1), columna));
        entrarEnCelda();
    }
}

void TablaAsignacion::insertarFilaEnBlanco()
{
    const int fila = celda_.row();
    if (modelo_->numeroFilas() == 0 || modelo_->codigo(fila).isEmpty())
        return;
    QScopedValueRollback<bool> propio(moviendo_, true);
    salirDeCelda();
    modelo_->insertarFilaEn(fila);
    setCurrentIndex(modelo_->index(fila, celda_.column()));
    entrarEnCelda();
}

void TablaAsignacion::anadirFilaAlFinal()
{
    const int fila = celda_.row();
    modelo_->insertarFilaEn(modelo_->numeroFilas());
    irACelda(fila + 1, celda_.column());
}

// Escape: first the changes made since the cell was entered; with nothing to undo, a blank
// row of the list goes.
void TablaAsignacion::deshacerCelda()
{
    const int fila = celda_.row();
    const bool pendiente = editor_->text() != valorCelda();
    const bool cambiada = lineaAlEntrar_ ? modelo_->linea(fila) != *lineaAlEntrar_
                                         : modelo_->numeroFilas() > 0;
    if (pendiente || cambiada) {
        if (cambiada) {
            QScopedValueRollback<bool> tomando(tomando_, true);
            if (lineaAlEntrar_)
                modelo_->establecerLinea(fila, *lineaAlEntrar_);
            else
                modelo_->eliminarFila(fila);  // back to the blank row of an empty list
        }
        editor_->setText(valorCelda());
        editor_->selectAll();
        return;
    }
    if (modelo_->filaEnBlanco(fila))
        eliminarFilaActual();
}

bool TablaAsignacion::moverConTabulador(bool adelante)
{
    const int fila = celda_.row();
    const int columna = celda_.column();
    const int ultimaColumna = modelo_->columnCount() - 1;
    if (adelante) {
        if (columna < ultimaColumna)
            irACelda(fila, columna + 1);
        else if (fila + 1 < modelo_->rowCount())
            irACelda(fila + 1, 0);
        else
            return false;  // past the last cell the focus goes on to the next control
    } else {
        if (columna > 0)
            irACelda(fila, columna - 1);
        else if (fila > 0)
            irACelda(fila - 1, ultimaColumna);
        else
            return false;
    }
    return true;
}

bool TablaAsignacion::atenderTecla(QKeyEvent *evento)
{
    if (!modelo_ || !celda_.isValid())
        return false;
    const Qt::KeyboardModifiers modificadores =
        evento->modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int fila = celda_.row();
    const int columna = celda_.column();
    const int ultimaFila = modelo_->rowCount() - 1;
    switch (evento->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (modificadores & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        return moverConTabulador(evento->key() == Qt::Key_Tab
                                 && !(modificadores & Qt::ShiftModifier));
    case Qt::Key_Up:
        if (modificadores == Qt::ControlModifier)
            irACelda(0, columna);
        else if (fila > 0)
            irACelda(fila - 1, columna);
        return true;
    case Qt::Key_Down:
        if (modificadores == Qt::ControlModifier)
            irACelda(ultimaFila, columna);
        else if (fila < ultimaFila)
            irACelda(fila + 1, columna);
        else if (modificadores == Qt::NoModifier && modelo_->numeroFilas() > 0
                 && !modelo_->codigo(fila).isEmpty())
            anadirFilaAlFinal();
        return true;
    case Qt::Key_Insert:
        if (modificadores & (Qt::ShiftModifier | Qt::ControlModifier))
            return false;  // the editor's paste and copy
        insertarFilaEnBlanco();
        return true;
    case Qt::Key_Delete:
        if (modificadores != Qt::ControlModifier)
            return false;
        eliminarFilaActual();
        return true;
    case Qt::Key_Escape:
        deshacerCelda();
        return true;
    default:
        return false;
    }
}

bool TablaAsignacion::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == editor_) {
        if (evento->type() == QEvent::KeyPress && atenderTecla(static_cast<QKeyEvent *>(evento)))
            return true;
        if (evento->type() == QEvent::FocusOut) {
            // Leaving the table for another control of the window leaves the cell; a box of
            // this program or another application taking the focus does not.
            QWidget *nuevo = QApplication::focusWidget();
            if (nuevo && nuevo != this && !isAncestorOf(nuevo) && nuevo->window() == window()) {
                QScopedValueRollback<bool> propio(moviendo_, true);
                salirDeCelda();
                entrarEnCelda();
            }
        }
    }
    return QTableView::eventFilter(objeto, evento);
}

void TablaAsignacion::keyPressEvent(QKeyEvent *evento)
{
    if (atenderTecla(evento)) {
        evento->accept();
        return;
    }
    if (evento->key() == Qt::Key_Tab || evento->key() == Qt::Key_Backtab) {
        evento->ignore();  // the focus moves on
        return;
    }
    // A key given to the table itself is typed into its editor; what the editor leaves
    // comes back here and is the grid's own (Page Up, Page Down...).
    if (!reenviando_ && !editor_->isHidden()) {
        QScopedValueRollback<bool> reenviando(reenviando_, true);
        QCoreApplication::sendEvent(editor_, evento);
        evento->accept();
        return;
    }
    QTableView::keyPressEvent(evento);
}

void TablaAsignacion::alEditar(const QString &texto)
{
    if (!modelo_ || !celda_.isValid())
        return;
    std::optional<ModeloAsignacion::Rechazo> rechazo;
    {
        QScopedValueRollback<bool> tomando(tomando_, true);
        rechazo = modelo_->cambiarCelda(celda_.row(), celda_.column(), texto);
    }
    // A code equal to another one stays in the editor until the cell is left.
    if (!rechazo || rechazo->motivo != ModeloAsignacion::MotivoRechazo::igualEnCodigo)
        return;
    const QString valor = valorCelda();
    const int posicion = editor_->cursorPosition() - int(texto.size() - valor.size());
    editor_->setText(valor);
    editor_->setCursorPosition(qBound(0, posicion, int(valor.size())));
    emit edicionRechazada(rechazo->mensaje);
}

void TablaAsignacion::alCambiarDatos(const QModelIndex &desde, const QModelIndex &hasta)
{
    if (tomando_ || !celda_.isValid())
        return;
    if (celda_.row() < desde.row() || celda_.row() > hasta.row()
        || celda_.column() < desde.column() || celda_.column() > hasta.column())
        return;
    const QString valor = valorCelda();
    if (editor_->text() != valor)
        editor_->setText(valor);
}

void TablaAsignacion::alReiniciarModelo()
{
    QScopedValueRollback<bool> propio(moviendo_, true);
    setCurrentIndex(modelo_->index(0, columnaCelda_));
    entrarEnCelda();
}

void TablaAsignacion::colocarEditor()
{
    if (celda_.isValid())
        editor_->setGeometry(visualRect(celda_));
}

void TablaAsignacion::updateEditorGeometries()
{
    QTableView::updateEditorGeometries();
    colocarEditor();
}
