#pragma once

// The names and kinds of a result's columns as the SQLite ODBC driver reports them, so that
// a data source shows the same columns on the SQLite engine as on the ODBC engine (and the
// column names kept in the settings still match).

#include "motor.h"

#include <vector>

struct sqlite3_stmt;

// The columns of a prepared statement, from the declared types alone, as the driver describes
// a prepared statement: the same kinds whatever rows the statement yields.
std::vector<ColumnaResultado> columnasSqlite(sqlite3_stmt *sentencia);
