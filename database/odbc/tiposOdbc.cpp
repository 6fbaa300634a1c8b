/*
 * Sorts ODBC SQL type codes into the program's own ClaseSql with one switch; it keeps no state and
 * asks the driver nothing.
 */
#include "tiposOdbc.h"

#include <sqlext.h>
#include <sqlucode.h>

ClaseSql claseSqlOdbc(SQLSMALLINT tipoSql)
{
    switch (tipoSql) {
    // Narrow and wide codes share a class, so the result does not tell which encoding the column
    // has.
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return ClaseSql::cadena;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return ClaseSql::textoLargo;
    case SQL_LONGVARBINARY:
        return ClaseSql::binarioLargo;
    case SQL_BINARY:
        return ClaseSql::binario;
    case SQL_VARBINARY:
        return ClaseSql::binarioVariable;
    case SQL_TINYINT:
        return ClaseSql::entero1;
    case SQL_SMALLINT:
        return ClaseSql::entero2;
    case SQL_INTEGER:
        return ClaseSql::entero4;
    case SQL_BIGINT:
        return ClaseSql::entero8;
    case SQL_BIT:
        return ClaseSql::booleano;
    case SQL_REAL:
        return ClaseSql::real;
    case SQL_FLOAT:
        return ClaseSql::flotante;
    case SQL_DOUBLE:
        return ClaseSql::doble;
    case SQL_NUMERIC:
        return ClaseSql::numerico;
    case SQL_DECIMAL:
        return ClaseSql::decimal;
    // ODBC 3 and ODBC 2 number dates and times differently (SQL_TYPE_DATE is 91, SQL_DATE 9), and
    // a driver may report either.
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return ClaseSql::fecha;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return ClaseSql::hora;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return ClaseSql::fechaHora;
    case SQL_GUID:
        return ClaseSql::guid;
    // Intervals and driver-specific codes end here, so an unknown type is never an error.
    default:
        return ClaseSql::otra;
    }
}
