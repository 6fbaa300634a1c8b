#pragma once

#include "motor.h"

#include <QtGlobal>
#include <optional>

// Where a forward-only cursor stands, addressed by row number (from 0): a row ahead is
// reached by fetching forward; one behind, or one the engine can no longer give, by
// executing the statement again first. Each engine supplies only the fetch, the new
// execution and what it still holds.
class PosicionFilas {
public:
    // The row the cursor stands on; -1 before the first one.
    qint64 filaActual() const { return fila; }
    // The number of rows, once the end has been found.
    std::optional<qint64> totalFilas() const { return total; }

protected:
    PosicionFilas() = default;
    ~PosicionFilas() = default;
    PosicionFilas(const PosicionFilas &) = delete;
    PosicionFilas &operator=(const PosicionFilas &) = delete;

    // Stands on numero; false when the result has fewer rows.
    bool colocar(qint64 numero);
    // Stands on numero, which must exist ("Record not found" otherwise).
    void colocarExistente(qint64 numero);
    // Executes again, before the first row; the number of rows is found anew.
    void ejecutarDesdeCero();
    // Executes again, before the first row, still counting on the number of rows found.
    void ejecutarOtraVez();
    // The engine let go of its rows: before the first row, to be executed again when read.
    void soltarFilas() noexcept;
    void olvidarTotal() noexcept { total.reset(); }
    // The execution gave no rows at all.
    void sinFilas() noexcept;
    bool finAlcanzado() const { return agotada; }

    // Runs the statement again; the next fetch gives its first row.
    virtual void ejecutarDeNuevo() = 0;
    // Fetches the next row; false past the last.
    virtual bool traerFila() = 0;
    // The current row can still be read as asked.
    virtual bool filaEnMano() const = 0;
    // Fetching can go on from the current row: the statement's rows still come (nothing
    // closed or stopped it meanwhile) and the end has not been found. Each engine says so,
    // since only it knows whether it let go of its rows.
    virtual bool filasPendientes() const = 0;

private:
    qint64 fila = -1;
    bool agotada = false; // the fetch found the end
    std::optional<qint64> total;
};

// An engine's cursor that keeps its place with PosicionFilas.
class CursorPorFilas : public CursorMotor, protected PosicionFilas {
public:
    qint64 posicion() const final { return filaActual(); }
    std::optional<qint64> total() const final { return totalFilas(); }
    void reejecutar() final { ejecutarDesdeCero(); }
};
