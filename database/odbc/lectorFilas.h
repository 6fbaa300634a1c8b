#pragma once

#include "motor.h"
#include "odbc.h"
#include "posicionFilas.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The query text executed on a forward-only cursor, addressed by row number (from 0).
// Within a row, drivers without SQL_GD_ANY_ORDER allow SQLGetData only
// in increasing column order, and no driver gives a column's data twice: a read that
// breaks either rule re-positions first.
class LectorFilas : private PosicionFilas {
public:
    // Executes at once; throws the driver's error. sinResultado() tells whether a result
    // set came back.
    LectorFilas(ConexionOdbc &conexion, QString sentencia, bool cualquierOrden);

    bool sinResultado() const { return vacio; }
    int numeroColumnas();
    DescripcionColumna describir(int columna);

    // Executes again, before the first row.
    void reejecutar() { ejecutarDesdeCero(); }
    // Closes the cursor; the next read opens it again.
    void cerrarCursor();
    std::optional<qint64> total() const { return totalFilas(); }

    // Reads every column of fila in order: the text of those not in lobs, and only whether
    // the large objects are null. nullopt past the end.
    std::optional<FilaLeida> leerFila(qint64 fila, const std::vector<bool> &lobs);
    // A column's whole value as text; nullopt when null. The row must exist.
    std::optional<QString> leerTexto(qint64 fila, int columna);
    // A column's whole value as bytes, in pieces of tamanoTrozoLob. The row must exist.
    LecturaBinaria leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero);
    qint64 posicion() const { return filaActual(); }

private:
    enum class Estado { libre, sondeada, consumida };

    QString sentencia;
    SentenciaOdbc stmt;
    bool cualquierOrden;
    bool vacio = false;
    bool abierto = false;  // the statement's cursor is open: its rows can still be fetched
    int ultimaColumna = -1;
    int columnaPedida = -1; // what the current row must still give, for filaEnMano()
    std::vector<Estado> estados;
    // Reused from one read to the next.
    std::vector<char> trozo = std::vector<char>(size_t(tamanoTrozoLob));
    std::vector<SQLWCHAR> textoParcial = std::vector<SQLWCHAR>(4096);

    void ejecutar();
    void ejecutarDeNuevo() override;
    bool traerFila() override;
    bool filaEnMano() const override;
    bool filasPendientes() const override { return abierto && !finAlcanzado(); }
    bool permitido(int columna) const;
    // Positions on fila with columna still readable (-1: with no column read yet).
    bool colocarPara(qint64 fila, int columna);
    void colocarExistente(qint64 fila, int columna);
    void tocar(int columna, Estado estado);
    std::optional<QString> leerTextoAqui(int columna);
    bool sondearNuloAqui(int columna);
};
