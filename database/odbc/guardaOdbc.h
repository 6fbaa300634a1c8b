#pragma once

// How the ODBC engine keeps a connection read-only, decided once when it opens:
// - the driver is asked for a read-only connection (most ignore it);
// - the server's own read-only switch is set, and set again before every query, so that no
//   query can undo it (a query is one statement: it cannot switch it off and write at once);
// - autocommit goes off where the driver has transactions, and every transaction ends in a
//   rollback, never a commit;
// - a text must hold exactly one statement under the server's dialect, beginning with a
//   word that names a read (sentenciaUnica.h; every dialect's reading for a server of no
//   known dialect);
// - the statement is prepared and must report result columns (SQLNumResultCols) before it
//   is executed: what returns no rows (DDL, which ends a transaction itself, SET, KILL, …)
//   never runs; a driver that cannot tell before executing gets nothing executed.

#include "odbc.h"
#include "sentenciaUnica.h"

#include <QString>
#include <QStringList>

class GuardaOdbc {
public:
    // Sets the guard up on a connection just made.
    explicit GuardaOdbc(ConexionOdbc &conexion);

    // Before each query, before the driver sees its text: throws a Spanish message for a
    // text it refuses.
    void comprobarTexto(const QString &sentencia) const;
    // Then, before it is prepared: sets the server's switch again.
    void antesDeEjecutar(ConexionOdbc &conexion) const;

    bool transaccionManual() const { return manual; }
    DialectoSql dialecto() const { return dialecto_; }

private:
    DialectoSql dialecto_ = DialectoSql::desconocido;  // where the statements of a text end
    bool manual = false;  // autocommit off: every query ends in a rollback
    QStringList ordenesSoloLectura;  // run again before every query, so no query can undo them
};
