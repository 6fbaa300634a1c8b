/*
 * Runs one statement at a time over a libpq connection and keeps it inside a read-only transaction
 * with a savepoint around it. The usual path is describir(), which opens the savepoint and leaves
 * it open, then ejecutar(), which sends the text again to be run, then siguiente() until the end
 * result closes the savepoint. The estado field tells how far a statement has come, while the
 * transaction's own state is asked of libpq. A connection carries one command at a time, so
 * whatever else needs it first calls abandonar() when rows are still arriving.
 */
#include "guardaPostgres.h"

#include "contrasenaOculta.h"
#include "marcadores.h"
#include "sentenciaUnica.h"

#include <libpq/libpq-fs.h>
#include <new>
#include <stdexcept>

namespace {

[[noreturn]] void fallarCon(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// Warnings such as "there is no transaction in progress" are no business of the user's.
void callarAvisos(void *, const char *)
{
}

// The server's text for a failed result, without its final line break.
QString textoErrorPg(const PGresult *resultado)
{
    // Some refused results, PGRES_COPY_OUT for instance, carry no message, so the name of the
    // status stands in. The text is thus not empty for a failed result, and siguiente() relies on
    // that to tell failure from a normal end.
    QString texto = QString::fromUtf8(PQresultErrorMessage(resultado)).trimmed();
    if (texto.isEmpty())
        texto = QString::fromUtf8(PQresStatus(PQresultStatus(resultado)));
    return texto;
}

} // namespace

SesionPostgres::SesionPostgres(const ParametrosPg &parametros, const QString &contrasena)
{
    // The two arrays run in parallel and hold bare pointers into parametros, which must stay
    // unchanged until the connection call returns.
    std::vector<const char *> claves;
    std::vector<const char *> valores;
    for (const auto &[clave, valor] : parametros) {
        claves.push_back(clave.constData());
        valores.push_back(valor.constData());
    }
    // Last, since libpq keeps the last value given for a keyword. Values of the client
    // outrank those of the role and the database: ALTER ROLE … SET cannot undo them.
    claves.insert(claves.end(), {"options", "application_name", "client_encoding", nullptr});
    // Same order as the keywords above; the null closes the list for libpq.
    valores.insert(valores.end(), {"-c default_transaction_read_only=on", "tolvenir", "UTF8", nullptr});
    // expand_dbname 0: no value is read as a connection string.
    conexion = PQconnectdbParams(claves.data(), valores.data(), 0);
    // libpq gives null only when it cannot allocate the connection object; a refused login still
    // gives an object, handled next.
    if (!conexion)
        throw std::bad_alloc();
    // A failed connection must be closed too, and the destructor does not run when a constructor
    // throws. The message belongs to the connection, so it is copied before PQfinish.
    if (PQstatus(conexion) != CONNECTION_OK) {
        const QString texto = sinContrasena(QString::fromUtf8(PQerrorMessage(conexion)).trimmed(), contrasena);
        PQfinish(conexion);
        fallarCon(texto);
    }
    PQsetNoticeProcessor(conexion, callarAvisos, nullptr);
    try {
        // As psqlODBC sets it, so that the server's own texts of dates read the same.
        ejecutarPropia("SET DateStyle = 'ISO'");
        // The server checks now and then that the program is still there, so a query of a
        // program killed meanwhile does not run on (servers before 14 lack the setting).
        if (PQserverVersion(conexion) >= 140000)
            ejecutarPropia("SET client_connection_check_interval = '2s'");
    } catch (...) {
        PQfinish(conexion);
        throw;
    }
    // Made once, while nothing runs, so that cancelar() can work from another thread without
    // touching conexion. It may be null, and cancelar() then does nothing.
    cancelacion = PQgetCancel(conexion);
}

void SesionPostgres::cancelar() noexcept
{
    if (!cancelacion)
        return;
    char error[256];
    PQcancel(cancelacion, error, int(sizeof error));
}

SesionPostgres::~SesionPostgres()
{
    if (cancelacion)
        PQfreeCancel(cancelacion);
    // Closing the connection rolls back whatever is open.
    PQfinish(conexion);
}

void SesionPostgres::fallar() const
{
    fallarCon(QString::fromUtf8(PQerrorMessage(conexion)).trimmed());
}

// For fixed texts of the program only: PQexec accepts several statements in one string, unlike the
// calls that carry the user's text.
void SesionPostgres::ejecutarPropia(const char *sql)
{
    ResultadoPg resultado(PQexec(conexion, sql));
    if (!resultado)
        fallar();
    const ExecStatusType estadoResultado = PQresultStatus(resultado.get());
    if (estadoResultado != PGRES_COMMAND_OK && estadoResultado != PGRES_TUPLES_OK)
        fallarCon(textoErrorPg(resultado.get()));
}

// Leaves a transaction open or throws. An open one is kept with its snapshot, a failed one is
// rolled back and replaced, and a missing one is begun. A busy or broken connection falls to the
// default case.
void SesionPostgres::asegurarTransaccion()
{
    switch (PQtransactionStatus(conexion)) {
    case PQTRANS_INTRANS:
        return;
    case PQTRANS_INERROR:
        ejecutarPropia("ROLLBACK");
        [[fallthrough]];
    case PQTRANS_IDLE:
        ejecutarPropia("BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ");
        break;
    default:
        fallar();
    }
    if (PQtransactionStatus(conexion) != PQTRANS_INTRANS)
        fallar();
}

// The state changes only after both steps succeed, so a throw here leaves it at libre with nothing
// to conclude.
void SesionPostgres::abrirSentencia()
{
    asegurarTransaccion();
    ejecutarPropia("SAVEPOINT tolvenir");
    estado = Estado::abierta;
}

// Removes the savepoint and leaves the transaction usable. A healthy transaction only needs the
// release; a failed one accepts no RELEASE until it has gone back to the savepoint.
void SesionPostgres::concluirSentencia() noexcept
{
    estado = Estado::libre;
    try {
        switch (PQtransactionStatus(conexion)) {
        case PQTRANS_INTRANS:
            ejecutarPropia("RELEASE SAVEPOINT tolvenir");
            break;
        case PQTRANS_INERROR:
            ejecutarPropia("ROLLBACK TO SAVEPOINT tolvenir");
            ejecutarPropia("RELEASE SAVEPOINT tolvenir");
            break;
        default:
            break;
        }
    } catch (...) {
        // Without the savepoint the whole transaction goes; the next statement begins anew.
        PQclear(PQexec(conexion, "ROLLBACK"));
    }
}

// On success the savepoint stays open for the ejecutar() that follows; on failure it is concluded
// here, before the exception goes on.
ResultadoPg SesionPostgres::describir(const QByteArray &sentencia)
{
    comprobarSentenciaPermitida(QString::fromUtf8(sentencia), DialectoSql::postgresql);
    abandonar();
    abrirSentencia();
    try {
        // The empty name is the unnamed prepared statement, which the next one replaces, so there
        // is nothing to deallocate.
        ResultadoPg preparada(PQprepare(conexion, "", sentencia.constData(), 0, nullptr));
        if (!preparada)
            fallar();
        if (PQresultStatus(preparada.get()) != PGRES_COMMAND_OK) {
            // The server refuses several statements as a syntax error: say so in words the
            // user reads, where our own scan sees them too.
            if (qstrcmp(PQresultErrorField(preparada.get(), PG_DIAG_SQLSTATE), "42601") == 0)
                comprobarSentenciaUnica(QString::fromUtf8(sentencia), DialectoSql::postgresql);
            fallarCon(textoErrorPg(preparada.get()));
        }
        ResultadoPg descripcion(PQdescribePrepared(conexion, ""));
        if (!descripcion)
            fallar();
        if (PQresultStatus(descripcion.get()) != PGRES_COMMAND_OK)
            fallarCon(textoErrorPg(descripcion.get()));
        // Every $n up to the highest is used or typed, or the server refuses the text: $1
        // stands in it.
        if (PQnparams(descripcion.get()) > 0)
            rechazarMarcador(QStringLiteral("$1"));
        if (PQnfields(descripcion.get()) == 0)
            fallarCon(QStringLiteral("Error creating cursor handle"));
        return descripcion;
    } catch (...) {
        concluirSentencia();
        throw;
    }
}

void SesionPostgres::ejecutar(const QByteArray &sentencia)
{
    if (estado == Estado::emitiendo)
        abandonar();
    // After describir() the state is abierta and its savepoint serves this run; a repeated run
    // starts from libre and opens its own.
    if (estado == Estado::libre)
        abrirSentencia();
    // A consultar() that failed after describir() leaves the transaction in error, for example.
    // Concluding goes back to the savepoint, so a later attempt can run.
    if (PQtransactionStatus(conexion) != PQTRANS_INTRANS) {
        concluirSentencia();
        fallarCon(QStringLiteral("The read-only transaction is not open"));
    }
    if (!PQsendQueryParams(conexion, sentencia.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1)) {
        // Copied first, because the commands that conclude the statement overwrite the
        // connection's message.
        const QString texto = QString::fromUtf8(PQerrorMessage(conexion)).trimmed();
        concluirSentencia();
        fallarCon(texto);
    }
    estado = Estado::emitiendo;
    // libpq accepts this only straight after the send, before any result is fetched. Without it
    // the whole result would be gathered in memory.
    if (!PQsetSingleRowMode(conexion)) {
        abandonar();
        fallarCon(QStringLiteral("Cannot read the result one row at a time"));
    }
}

ResultadoPg SesionPostgres::siguiente()
{
    ResultadoPg resultado(PQgetResult(conexion));
    if (resultado && PQresultStatus(resultado.get()) == PGRES_SINGLE_TUPLE)
        return resultado;
    // Read before the loop and the conclusion below, which use the connection again and would
    // change its message.
    const QString error = !resultado ? QString::fromUtf8(PQerrorMessage(conexion)).trimmed()
                          : PQresultStatus(resultado.get()) != PGRES_TUPLES_OK ? textoErrorPg(resultado.get())
                                                                               : QString();
    // libpq takes no new command until PQgetResult has returned null, so the savepoint can only be
    // released after this.
    while (PGresult *resto = PQgetResult(conexion))
        PQclear(resto);
    concluirSentencia();
    if (!error.isEmpty() || !resultado)
        fallarCon(error.isEmpty() ? QStringLiteral("The result ended unexpectedly") : error);
    return resultado;
}

void SesionPostgres::abandonar() noexcept
{
    if (estado == Estado::emitiendo) {
        if (PGcancel *cancelacion = PQgetCancel(conexion)) {
            char error[256];
            PQcancel(cancelacion, error, int(sizeof error));
            PQfreeCancel(cancelacion);
        }
        // Rows already on their way still arrive after the cancel and are dropped here. If the
        // cancel took effect the transaction is in error and concluirSentencia() goes back to the
        // savepoint; if the statement had ended first, a release is enough.
        while (PGresult *resto = PQgetResult(conexion))
            PQclear(resto);
    }
    if (estado != Estado::libre)
        concluirSentencia();
}

ResultadoPg SesionPostgres::consultar(const char *sql, int numeroParametros, const Oid *tipos,
                                      const char *const *valores, const int *longitudes, const int *formatos,
                                      int formatoResultado)
{
    if (estado == Estado::emitiendo)
        abandonar();
    asegurarTransaccion();
    ResultadoPg resultado(PQexecParams(conexion, sql, numeroParametros, tipos, valores, longitudes, formatos,
                                       formatoResultado));
    if (!resultado)
        fallar();
    // A command that returns no rows counts as a failure here too.
    if (PQresultStatus(resultado.get()) != PGRES_TUPLES_OK)
        fallarCon(textoErrorPg(resultado.get()));
    return resultado;
}

// Descriptors of large objects live only within a transaction, hence the check before opening. An
// empty object returns 0 without calling sumidero.
qint64 SesionPostgres::leerObjetoGrande(Oid objeto, const SumideroBytes &sumidero)
{
    if (estado == Estado::emitiendo)
        abandonar();
    asegurarTransaccion();
    const int descriptor = lo_open(conexion, objeto, INV_READ);
    if (descriptor < 0)
        fallar();
    std::vector<char> trozo(static_cast<size_t>(tamanoTrozoLob));
    qint64 total = 0;
    try {
        for (;;) {
            const int leidos = lo_read(conexion, descriptor, trozo.data(), trozo.size());
            if (leidos < 0)
                fallar();
            if (leidos == 0)
                break;
            sumidero(trozo.data(), leidos);
            total += leidos;
        }
    } catch (...) {
        // Reached also when sumidero throws, so the descriptor does not stay open for the rest of
        // the transaction.
        lo_close(conexion, descriptor);
        throw;
    }
    lo_close(conexion, descriptor);
    return total;
}

void SesionPostgres::renovar()
{
    abandonar();
    if (PQtransactionStatus(conexion) != PQTRANS_IDLE)
        ejecutarPropia("ROLLBACK");
}

void SesionPostgres::terminar() noexcept
{
    abandonar();
    // On a broken connection neither state holds, and no command is tried.
    const PGTransactionStatusType situacion = PQtransactionStatus(conexion);
    if (situacion == PQTRANS_INTRANS || situacion == PQTRANS_INERROR)
        PQclear(PQexec(conexion, "ROLLBACK"));
}

QByteArray SesionPostgres::parametroServidor(const char *nombre) const
{
    return QByteArray(PQparameterStatus(conexion, nombre));
}
