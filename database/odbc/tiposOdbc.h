#pragma once

#include "tiposCampo.h"

#include <sql.h>

// The class of an ODBC SQL type (SQL_INTEGER, …); otra for one the kinds do not tell apart.
ClaseSql claseSqlOdbc(SQLSMALLINT tipoSql);
