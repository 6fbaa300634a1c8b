#pragma once

#include "guardaPostgres.h"
#include "posicionFilas.h"
#include "tiposPostgres.h"

#include <QByteArray>
#include <optional>
#include <vector>

class ConexionPostgres;

// The rows of one statement, received one at a time; the current row stays whole in its
// PGresult, so its values can be read in any order and as often as asked. A large row is let
// go when the next is asked for, even when none follows.
class CursorPostgres final : public CursorPorFilas {
public:
    // Describes the statement, runs it and waits for its first row.
    CursorPostgres(ConexionPostgres &conexion, QByteArray sentencia);
    ~CursorPostgres() override;

    const std::vector<ColumnaResultado> &columnas() const override { return descritas; }
    std::optional<FilaLeida> leerFila(qint64 fila) override;
    std::optional<QString> leerTexto(qint64 fila, int columna) override;
    LecturaBinaria leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero) override;
    void cerrarCursor() override;

    // Another statement needs the connection: stop receiving rows. The current row stays.
    void suspender() noexcept;

private:
    ConexionPostgres &conexion;
    QByteArray sentencia;
    std::vector<ColumnaResultado> descritas;
    std::vector<Oid> oids; // as the server reports them
    std::vector<TipoColumnaPg> tipos;

    bool recibiendo = false;   // its rows are coming over the connection
    ResultadoPg siguienteFila; // received, not yet reached
    ResultadoPg actual;        // the row the cursor stands on
    std::optional<FilaLeida> textosActual;

    void ejecutarDeNuevo() override;
    bool traerFila() override;
    bool filaEnMano() const override { return bool(actual); }
    bool filasPendientes() const override { return recibiendo || siguienteFila; }
    const FilaLeida &textos();
    std::pair<const char *, qint64> valor(int columna) const;
};
