#pragma once

#include "lectorFilas.h"
#include "tiposCampo.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <deque>
#include <vector>

class Consulta;

// The result grid's rows: read lazily from the forward-only cursor (canFetchMore /
// fetchMore), never rewriting the query and never holding a large object's contents.
// Usually its rows are the result's first ones; after a jump far ahead (the last record,
// or a batch run with the controls disabled) it holds the rows just before the current
// record, and the row headers give the record numbers.
class ModeloResultado : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloResultado(Consulta *consulta, QObject *padre = nullptr);

    int rowCount(const QModelIndex &padre = QModelIndex()) const override;
    int columnCount(const QModelIndex &padre = QModelIndex()) const override;
    QVariant data(const QModelIndex &indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    bool canFetchMore(const QModelIndex &padre) const override;
    void fetchMore(const QModelIndex &padre) override;

    // Row of the current record; -1 when there is none.
    int filaActual() const { return actual; }
    // Record number (from 0) of row 0.
    qint64 primerRegistro() const { return primera; }
    // The grid's current row changed.
    void establecerRegistroActual(int fila);

    static constexpr int filasPorLectura = 100;

signals:
    // The result set moved: the grid should mark this row as current.
    void registroActualCambiado(int fila);
    // Reading more rows failed; the grid stops asking.
    void errorLectura(const QString &mensaje);

private:
    friend class Consulta;

    Consulta *consulta;
    QStringList nombres;
    std::vector<TipoCampo> tipos;
    qint64 primera = 0;
    std::deque<FilaLeida> filas;
    int actual = -1;
    bool lecturaFallida = false;
    // While rows are read or the model changes, a view reacting to a signal must not make
    // it read again.
    bool ocupado = false;

    qint64 fin() const { return primera + qint64(filas.size()); }
    bool contiene(qint64 registro) const { return registro >= primera && registro < fin(); }
    void reiniciar(const QStringList &nombresColumnas, const std::vector<TipoCampo> &tiposColumnas,
                   qint64 primerRegistro, std::deque<FilaLeida> nuevas);
    void anadir(std::vector<FilaLeida> nuevas);
    void vaciar();
    void marcarActual(int fila, bool avisar);
};
