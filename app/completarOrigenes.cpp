/*
 * Adds to a line edit a drop-down of data source names with their drivers, filled by a function
 * the caller supplies. An event filter on the box refills the model when focus arrives and opens
 * the list on Down. The helper is a child of the box, and the completer looks only at the first
 * column, the name.
 */
#include "completarOrigenes.h"

#include <QCompleter>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

class CompletarOrigenes : public QObject {
public:
    CompletarOrigenes(QLineEdit *caja, std::function<QList<OrigenDatos>()> listar)
        : QObject(caja), caja_(caja), listar_(std::move(listar)), modelo_(new QStandardItemModel(this))
    {
        auto *completador = new QCompleter(modelo_, caja);
        completador->setCaseSensitivity(Qt::CaseInsensitive);
        completador->setCompletionColumn(0);
        auto *lista = new QTreeView;
        lista->setHeaderHidden(true);
        lista->setRootIsDecorated(false);
        lista->setUniformRowHeights(true);
        // The completer takes ownership of the view, which was made without a parent.
        completador->setPopup(lista);
        caja->setCompleter(completador);
        caja->installEventFilter(this);
        // Comes last because leer() reaches the view through the box's completer.
        leer();
    }

    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() == QEvent::FocusIn) {
            leer();
        } else if (evento->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Down
                   && !caja_->completer()->popup()->isVisible()) {
            // An empty prefix matches every name, so the whole list opens whatever the box holds.
            // With the list already open, Down is left alone and moves within it.
            caja_->completer()->setCompletionPrefix(QString());
            caja_->completer()->complete();
            return true;
        }
        return false;
    }

private:
    void leer()
    {
        // Read before the model is cleared, so if the function throws the former list remains.
        const QList<OrigenDatos> origenes = listar_();
        modelo_->clear();
        for (const OrigenDatos &o : origenes) {
            auto *nombre = new QStandardItem(o.nombre);
            auto *controlador = new QStandardItem(o.controlador);
            nombre->setToolTip(o.controlador);
            modelo_->appendRow({nombre, controlador});
        }
        // The cast relies on the constructor having set a QTreeView as the popup; replacing the
        // box's completer or its popup would break it.
        auto *lista = static_cast<QTreeView *>(caja_->completer()->popup());
        lista->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }

    QLineEdit *caja_;
    std::function<QList<OrigenDatos>()> listar_;
    QStandardItemModel *modelo_;
};

} // namespace

void ofrecerOrigenesDatos(QLineEdit *caja, std::function<QList<OrigenDatos>()> listar)
{
    new CompletarOrigenes(caja, std::move(listar));
}
