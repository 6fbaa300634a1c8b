#include "RejillaConsulta.h"

#include "NavegadorDatos.h"
#include "consulta.h"
#include "modeloResultado.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <memory>

namespace {

// Widest a column starts, in average characters.
constexpr int anchoMaximoColumna = 40;

void moverConsulta(Consulta &consulta, NavegadorDatos::Boton cual)
{
    switch (cual) {
    case NavegadorDatos::Primero:
        consulta.first();
        break;
    case NavegadorDatos::Anterior:
        consulta.prior();
        break;
    case NavegadorDatos::Siguiente:
        consulta.next();
        break;
    case NavegadorDatos::Ultimo:
        consulta.last();
        break;
    case NavegadorDatos::Refrescar:
        consulta.refresh();
        break;
    }
}

} // namespace

void enlazarRejillaConsulta(QTableView *tabla, NavegadorDatos *navegador, Consulta &consulta,
                            const std::function<void(const std::function<void()> &)> &ejecutar,
                            const std::function<void(const QString &)> &mostrarError)
{
    // Every connection below lives as long as the model. The query deletes its model while
    // it is itself still whole, and the guard stays empty while the model is being
    // destroyed, so no call reaches a query or model that is gone.
    QPointer<ModeloResultado> modelo = consulta.modelo();
    Consulta *c = &consulta;

    tabla->setModel(modelo);
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setWordWrap(false);
    tabla->setSortingEnabled(false);
    QHeaderView *titulos = tabla->horizontalHeader();
    titulos->setVisible(true);
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    titulos->setSectionsMovable(false);
    titulos->setHighlightSections(false);
    // The row header is the record indicator: the model marks the current record in it.
    QHeaderView *indicador = tabla->verticalHeader();
    indicador->setVisible(true);
    indicador->setSectionResizeMode(QHeaderView::Fixed);
    indicador->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    indicador->setHighlightSections(false);

    // Set while the grid follows the query, so the grid's own report of its new current
    // row does not move the query back (that would clear its end-of-data state).
    auto siguiendo = std::make_shared<bool>(false);

    QObject::connect(modelo, &ModeloResultado::registroActualCambiado, modelo,
                     [tabla, navegador, c, modelo, siguiendo](int fila) {
                         if (!modelo)
                             return;
                         const QModelIndex indice =
                             modelo->index(fila, std::max(tabla->currentIndex().column(), 0));
                         if (indice.isValid()) {
                             // After a jump the model holds other rows: the scroll range
                             // must fit them before the grid scrolls to the record.
                             tabla->doItemsLayout();
                             if (indice != tabla->currentIndex()) {
                                 *siguiendo = true;
                                 tabla->setCurrentIndex(indice);
                                 *siguiendo = false;
                             }
                             tabla->scrollTo(indice);
                         }
                         actualizarNavegador(navegador, *c);
                     });

    QObject::connect(tabla->selectionModel(), &QItemSelectionModel::currentRowChanged, modelo,
                     [navegador, c, modelo, siguiendo](const QModelIndex &actual) {
                         if (!modelo || *siguiendo || !actual.isValid())
                             return;
                         modelo->establecerRegistroActual(actual.row());
                         actualizarNavegador(navegador, *c);
                     });

    QObject::connect(modelo, &QAbstractItemModel::modelReset, modelo,
                     [navegador, c] { actualizarNavegador(navegador, *c); });

    QObject::connect(modelo, &ModeloResultado::errorLectura, modelo, mostrarError);

    QObject::connect(navegador, &NavegadorDatos::botonPulsado, modelo,
                     [navegador, c, ejecutar](NavegadorDatos::Boton cual) {
                         ejecutar([c, cual] { moverConsulta(*c, cual); });
                         actualizarNavegador(navegador, *c);
                     });

    actualizarNavegador(navegador, consulta);
}

void actualizarNavegador(NavegadorDatos *navegador, const Consulta &consulta)
{
    const bool activa = consulta.active();
    const bool alInicio = consulta.bof();
    const bool alFinal = consulta.eof();
    navegador->habilitar(NavegadorDatos::Primero, activa && !alInicio);
    navegador->habilitar(NavegadorDatos::Anterior, activa && !alInicio);
    navegador->habilitar(NavegadorDatos::Siguiente, activa && !alFinal);
    navegador->habilitar(NavegadorDatos::Ultimo, activa && !alFinal);
    navegador->habilitar(NavegadorDatos::Refrescar, activa);
}

void ajustarColumnasRejilla(QTableView *tabla)
{
    tabla->resizeColumnsToContents();
    const int maximo = tabla->fontMetrics().averageCharWidth() * anchoMaximoColumna;
    QHeaderView *titulos = tabla->horizontalHeader();
    for (int columna = 0; columna < titulos->count(); ++columna) {
        if (titulos->sectionSize(columna) > maximo)
            titulos->resizeSection(columna, maximo);
    }
}
