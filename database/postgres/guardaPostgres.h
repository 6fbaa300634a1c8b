#pragma once

// How the PostgreSQL engine keeps the database read-only. Everything that reaches the
// server goes through SesionPostgres:
//
// - the session starts with default_transaction_read_only on (a startup option, above
//   anything the role or the database configure);
// - every statement runs inside a transaction that the program begins itself with
//   BEGIN READ ONLY and ends with ROLLBACK, never COMMIT; the user's text is only ever sent
//   while that transaction is open;
// - the user's text must begin with a word naming a read (SELECT, WITH, VALUES, TABLE, SHOW,
//   EXPLAIN without ANALYZE: sentenciaUnica.h), or it never reaches the server;
// - the user's text travels alone through the extended query protocol, which refuses a
//   text of several statements, and is described before it runs: a statement that yields
//   no result set (COMMIT, SET, DO, ALTER ROLE, COPY, PREPARE TRANSACTION, …) never runs;
// - each statement of the user's runs under a savepoint, so a cancelled or failed one
//   leaves the transaction, and its snapshot, as they were.
//
// Functions that act outside any transaction (dblink_exec, lo_export, COPY … TO PROGRAM,
// pg_terminate_backend) are beyond a read-only transaction: a login with SELECT rights
// only is what stops them.

#include "motor.h"

#include <QByteArray>
#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <utility>
#include <vector>

struct LiberarResultadoPg {
    void operator()(PGresult *resultado) const noexcept { PQclear(resultado); }
};
using ResultadoPg = std::unique_ptr<PGresult, LiberarResultadoPg>;

// Connection keywords and values for libpq, each travelling apart.
using ParametrosPg = std::vector<std::pair<QByteArray, QByteArray>>;

class SesionPostgres {
public:
    // Connects with parametros and the guard's own settings. Throws libpq's text, with
    // every occurrence of contrasena (4 characters or more) replaced by "***".
    SesionPostgres(const ParametrosPg &parametros, const QString &contrasena);
    ~SesionPostgres();
    SesionPostgres(const SesionPostgres &) = delete;
    SesionPostgres &operator=(const SesionPostgres &) = delete;

    // The user's statement, parsed and described but not run: its columns. Throws the
    // server's text, or "Error creating cursor handle" when it yields no result set.
    ResultadoPg describir(const QByteArray &sentencia);
    // Runs the user's statement: binary values, one row per result of siguiente().
    void ejecutar(const QByteArray &sentencia);
    // The next row (PGRES_SINGLE_TUPLE), or the end (PGRES_TUPLES_OK, the statement is
    // over). Throws the server's text when the statement fails; it is over then too.
    ResultadoPg siguiente();
    // Ends the user's statement, cancelling the rows still to come.
    void abandonar() noexcept;

    // The program's own statements (fixed texts, values as parameters), whole results.
    ResultadoPg consultar(const char *sql, int numeroParametros, const Oid *tipos, const char *const *valores,
                          const int *longitudes, const int *formatos, int formatoResultado);
    // A large object's contents, in pieces of at most tamanoTrozoLob.
    qint64 leerObjetoGrande(Oid objeto, const SumideroBytes &sumidero);

    // Ends the transaction: the next statement begins a new one, on a new snapshot.
    void renovar();
    void terminar() noexcept;

    // Asks the server to cancel what the session runs now; thread-safe.
    void cancelar() noexcept;

    // A setting the server reports (TimeZone, …); empty when unknown.
    QByteArray parametroServidor(const char *nombre) const;

private:
    enum class Estado { libre, abierta, emitiendo };

    PGconn *conexion = nullptr;
    PGcancel *cancelacion = nullptr;
    Estado estado = Estado::libre;

    void asegurarTransaccion();
    void abrirSentencia();
    void concluirSentencia() noexcept;
    void ejecutarPropia(const char *sql);
    [[noreturn]] void fallar() const;
};
