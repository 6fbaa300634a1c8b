#pragma once

// The names and kinds of a result's columns as the SQLite ODBC driver reports them, so that
// a data source shows the same columns on the SQLite engine as on the ODBC engine (and the
// column names kept in the settings still match).

#include "motor.h"

#include <vector>

struct sqlite3_stmt;

// The columns of a statement that stands on its first row, or has just found that it has
// none (hayFila false): a column without declared type takes its kind from the value in
// that first row, as the driver does.
std::vector<ColumnaResultado> columnasSqlite(sqlite3_stmt *sentencia, bool hayFila);
