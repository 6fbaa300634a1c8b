#include "guardaOdbc.h"

// Most drivers ignore SQL_ATTR_ACCESS_MODE; what holds is the engine's own switch, set again
// before every query, and a transaction that is never committed.
GuardaOdbc::GuardaOdbc(ConexionOdbc &conexion)
{
    dialecto_ = dialectoDeDbms(conexion.infoTexto(SQL_DBMS_NAME));
    switch (dialecto_) {
    case DialectoSql::sqlite:
        // The SQLite driver only streams a result in autocommit mode.
        ordenesSoloLectura = {QStringLiteral("PRAGMA query_only = 1")};
        conexion.ejecutar(ordenesSoloLectura.first());
        return;
    case DialectoSql::postgresql:
        // Committed before autocommit goes off, so every transaction begins read-only (a
        // query that changes it is rolled back with its transaction); repeatable read lets a
        // re-executed query see the rows it saw before.
        conexion.ejecutar(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION "
                                         "READ ONLY, ISOLATION LEVEL REPEATABLE READ"));
        ordenesSoloLectura = {QStringLiteral("SET TRANSACTION READ ONLY")};
        break;
    case DialectoSql::mysql:
        // "SET STATEMENT tx_read_only=0 FOR …" lifts the session's setting for one
        // statement, but not inside a transaction begun read-only.
        ordenesSoloLectura = {QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
                              QStringLiteral("START TRANSACTION READ ONLY")};
        break;
    default:
        break;
    }
    if (conexion.infoEnteroCorto(SQL_TXN_CAPABLE) != SQL_TC_NONE) {
        conexion.fijarAtributo(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
        manual = true;
    }
}

void GuardaOdbc::comprobarTexto(const QString &sentencia) const
{
    comprobarSentenciaUnica(sentencia, dialecto_);
    comprobarSentenciaPermitida(sentencia, dialecto_);
}

void GuardaOdbc::antesDeEjecutar(ConexionOdbc &conexion) const
{
    for (const QString &orden : ordenesSoloLectura)
        conexion.ejecutar(orden);
}
