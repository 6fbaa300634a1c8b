/*
 * Serves a window of consecutive records to Qt views and extends it at the end on demand. A view
 * asks canFetchMore, fetchMore reads the next block from origen, and anadir announces and stores
 * it. Row numbers count from the start of the window; adding primera gives the record number.
 * ocupado is held during reads and structural changes, so signals sent meanwhile cannot start
 * another read.
 */
#include "modeloResultado.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <exception>

ModeloResultado::ModeloResultado(OrigenFilas *origen_, QObject *padre)
    : QAbstractTableModel(padre), origen(origen_)
{
}

bool ModeloResultado::canFetchMore(const QModelIndex &padre) const
{
    // A failed read blocks further ones until reiniciar or vaciar clears the mark.
    return !padre.isValid() && !lecturaFallida && !ocupado && origen->puedeLeerDesde(fin());
}

void ModeloResultado::fetchMore(const QModelIndex &padre)
{
    if (!canFetchMore(padre))
        return;
    std::vector<FilaLeida> nuevas;
    try {
        // Confined to the try block, so ocupado is already restored when errorLectura is emitted
        // or anadir runs.
        QScopedValueRollback<bool> leyendo(ocupado, true);
        nuevas = origen->leerDesde(fin(), filasPorLectura);
    } catch (const std::exception &error) {
        // Set before the signal, so a slot that asks for more rows at once is refused.
        lecturaFallida = true;
        emit errorLectura(QString::fromUtf8(error.what()));
        return;
    }
    anadir(std::move(nuevas));
}

void ModeloResultado::establecerRegistroActual(int fila)
{
    // Only forwards the request: actual changes in marcarActual, not here.
    origen->irARegistro(fila);
}

int ModeloResultado::rowCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : int(filas.size());
}

int ModeloResultado::columnCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : int(nombres.size());
}

QVariant ModeloResultado::data(const QModelIndex &indice, int rol) const
{
    if (!indice.isValid() || indice.row() >= rowCount() || indice.column() >= columnCount())
        return {};
    const FilaLeida &fila = filas[size_t(indice.row())];
    const int c = indice.column();
    const TipoCampo &tipo = tipos[size_t(c)];
    switch (rol) {
    case Qt::DisplayRole:
        if (tipo.lob) {
            // The kind in capitals when the record holds a value, as written when null.
            const QString nombre = fila.nulos.at(c) ? tipo.nombre : tipo.nombre.toUpper();
            return QString(QLatin1Char('(') + nombre + QLatin1Char(')'));
        }
        // A null shows as blank, just like an empty text.
        if (fila.nulos.at(c))
            return QString();
        return fila.valores.at(c);
    case Qt::TextAlignmentRole:
        if (esTipoNumerico(tipo.nombre))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ModeloResultado::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (rol != Qt::DisplayRole)
        return {};
    if (orientacion == Qt::Horizontal) {
        if (seccion < 0 || seccion >= columnCount())
            return {};
        return nombres.at(seccion);
    }
    if (seccion < 0 || seccion >= rowCount())
        return {};
    // With primera at 900, row 0 is headed 901. The comparison with actual below uses the row, not
    // the record number.
    const QString numero = QString::number(primera + seccion + 1);
    // The indicator of the current record.
    return seccion == actual ? QStringLiteral("\u25B6 ") + numero : numero;
}

Qt::ItemFlags ModeloResultado::flags(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ModeloResultado::reiniciar(const QStringList &nombresColumnas,
                                const std::vector<TipoCampo> &tiposColumnas, qint64 primerRegistro,
                                std::deque<FilaLeida> nuevas)
{
    QScopedValueRollback<bool> cambiando(ocupado, true);
    beginResetModel();
    // Both lists need the same length: columnCount follows nombres, while data indexes tipos with
    // the same column.
    nombres = nombresColumnas;
    tipos = tiposColumnas;
    primera = primerRegistro;
    filas = std::move(nuevas);
    actual = -1;
    lecturaFallida = false;
    endResetModel();
}

void ModeloResultado::anadir(std::vector<FilaLeida> nuevas)
{
    // beginInsertRows takes an inclusive last row, so an empty block would give a last row before
    // the first. With 100 rows held, 40 new ones are announced as 100 to 139.
    if (nuevas.empty())
        return;
    QScopedValueRollback<bool> cambiando(ocupado, true);
    const int desde = rowCount();
    beginInsertRows(QModelIndex(), desde, desde + int(nuevas.size()) - 1);
    // Appending to a deque keeps references to the rows already held valid, including those
    // filaDeRegistro returned.
    for (auto &fila : nuevas)
        filas.push_back(std::move(fila));
    endInsertRows();
}

void ModeloResultado::vaciar()
{
    QScopedValueRollback<bool> cambiando(ocupado, true);
    beginResetModel();
    nombres.clear();
    tipos.clear();
    filas.clear();
    primera = 0;
    actual = -1;
    lecturaFallida = false;
    endResetModel();
}

void ModeloResultado::marcarActual(int fila, bool avisar)
{
    const int anterior = actual;
    // Stored before the signals, so the headers redrawn for the old and new rows already see the
    // new value. Either may be -1 or outside the window and is then skipped.
    actual = fila;
    for (int cambiada : {anterior, fila}) {
        if (cambiada >= 0 && cambiada < rowCount())
            emit headerDataChanged(Qt::Vertical, cambiada, cambiada);
    }
    if (avisar)
        emit registroActualCambiado(fila);
}
