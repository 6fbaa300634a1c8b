#pragma once

// How the ODBC engine keeps a connection read-only, decided once when it opens:
// - the driver is asked for a read-only connection (most ignore it);
// - the server's own read-only switch is set, and set again before every query, so that no
//   query can undo it (a query is one statement: it cannot switch it off and write at once);
// - autocommit goes off where the driver has transactions, and every transaction ends in a
//   rollback, never a commit;
// - a text must hold exactly one statement under the server's dialect (sentenciaUnica.h);
// - on MariaDB/MySQL, whose DDL ends the transaction itself, a statement must return rows
//   when prepared, and the table maintenance statements that return rows while they write
//   (CHECK, ANALYZE, OPTIMIZE, REPAIR TABLE) are refused.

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
    // Then, just before it runs: sets the server's switch again.
    void antesDeEjecutar(ConexionOdbc &conexion, const QString &sentencia) const;

    bool transaccionManual() const { return manual; }
    DialectoSql dialecto() const { return dialecto_; }

private:
    DialectoSql dialecto_ = DialectoSql::desconocido;  // where the statements of a text end
    bool manual = false;  // autocommit off: every query ends in a rollback
    QStringList ordenesSoloLectura;  // run again before every query, so no query can undo them
    // Statements that end the transaction themselves (DDL on MariaDB) escape a read-only
    // transaction; such a statement returns no rows, which the driver tells on preparing.
    bool exigirFilasAlPreparar = false;
};
