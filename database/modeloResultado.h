#pragma once

#include "motor.h"
#include "tiposCampo.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <deque>
#include <vector>

// Where the grid's rows come from: the result set that owns the model.
class OrigenFilas {
public:
    virtual ~OrigenFilas() = default;
    // Whether rows beyond registro may exist and may be read now.
    virtual bool puedeLeerDesde(qint64 registro) const = 0;
    // Up to cuantas rows from registro on; fewer at the end of the result.
    virtual std::vector<FilaLeida> leerDesde(qint64 registro, int cuantas) = 0;
    // The grid's current row changed.
    virtual void irARegistro(int fila) = 0;
};

// The result grid's rows: read lazily from the forward-only cursor (canFetchMore /
// fetchMore), never rewriting the query and never holding a large object's contents.
// Usually its rows are the result's first ones; after a jump far ahead (the last record,
// or a batch run with the controls disabled) it holds the rows just before the current
// record, and the row headers give the record numbers.
class ModeloResultado : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloResultado(OrigenFilas *origen, QObject *padre = nullptr);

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
    // Record number after the last row held.
    qint64 fin() const { return primera + qint64(filas.size()); }
    bool contiene(qint64 registro) const { return registro >= primera && registro < fin(); }
    const FilaLeida &filaDeRegistro(qint64 registro) const { return filas[size_t(registro - primera)]; }
    // The grid's current row changed.
    void establecerRegistroActual(int fila);

    // What the result set does to the rows held.
    void reiniciar(const QStringList &nombresColumnas, const std::vector<TipoCampo> &tiposColumnas,
                   qint64 primerRegistro, std::deque<FilaLeida> nuevas);
    void anadir(std::vector<FilaLeida> nuevas);
    void vaciar();
    void marcarActual(int fila, bool avisar);

    static constexpr int filasPorLectura = 100;

signals:
    // The result set moved: the grid should mark this row as current.
    void registroActualCambiado(int fila);
    // Reading more rows failed; the grid stops asking.
    void errorLectura(const QString &mensaje);

private:
    OrigenFilas *origen;
    QStringList nombres;
    std::vector<TipoCampo> tipos;
    qint64 primera = 0;
    std::deque<FilaLeida> filas;
    int actual = -1;
    bool lecturaFallida = false;
    // While rows are read or the model changes, a view reacting to a signal must not make
    // it read again.
    bool ocupado = false;
};
