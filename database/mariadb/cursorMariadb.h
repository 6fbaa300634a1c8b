#pragma once

#include "guardaMariadb.h"
#include "posicionFilas.h"
#include "tiposMariadb.h"

#include <QString>
#include <optional>
#include <vector>

class ConexionMariadb;

// The rows of one prepared statement, received one at a time (no result is stored): the
// current row stays whole in the client library's buffer, so its values can be read in any
// order and as often as asked, a large one in pieces.
class CursorMariadb final : public CursorPorFilas {
public:
    // Prepares the statement (the guard's checks), describes and runs it.
    CursorMariadb(ConexionMariadb &conexion, const QString &sentencia);
    ~CursorMariadb() override;

    const std::vector<ColumnaResultado> &columnas() const override { return descritas; }
    std::optional<FilaLeida> leerFila(qint64 fila) override;
    std::optional<QString> leerTexto(qint64 fila, int columna) override;
    LecturaBinaria leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero) override;
    void cerrarCursor() override;

    // Another statement needs the connection: stop receiving rows (the server stops sending
    // them). The current row is lost; the next read runs the statement again.
    void suspender() noexcept;

private:
    ConexionMariadb &conexion;
    SentenciaMariadb sentencia;
    std::vector<ColumnaResultado> descritas;
    std::vector<TipoColumnaMariadb> tipos;
    std::vector<enum_field_types> tiposServidor; // as first described
    std::vector<MYSQL_BIND> enlaces;
    std::vector<unsigned long> longitudes;
    std::vector<my_bool> nulos;
    std::vector<my_bool> truncados;
    char nada[8] = {};

    bool recibiendo = false; // its rows are coming over the connection
    bool enFila = false;     // the current row is in the client library's buffer
    std::optional<FilaLeida> textosActual;
    std::vector<char> trozo = std::vector<char>(size_t(tamanoTrozoLob));
    QByteArray valorTexto; // reused from one value to the next

    void ejecutarDeNuevo() override;
    bool traerFila() override;
    bool filaEnMano() const override { return enFila; }
    bool filasPendientes() const override { return recibiendo; }
    void terminarFilas(bool quedanFilas) noexcept;
    const FilaLeida &textos();
    const QByteArray &bytesDe(int columna);
};
