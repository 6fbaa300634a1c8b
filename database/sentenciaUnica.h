#pragma once

#include <QString>

// Whose rules for quotes and comments decide where a query text's statements end.
enum class DialectoSql { desconocido, postgresql, mysql, sqlite, sqlServer, oracle, informix };

// The dialect of a server by the name its ODBC driver gives it (SQL_DBMS_NAME);
// desconocido for any other.
DialectoSql dialectoDeDbms(const QString &nombreDbms);

// Throws std::runtime_error with a Spanish message unless texto is exactly one statement
// (only blanks, comments and ';' may follow its ';') under every reading the dialect allows:
// both values of a server setting that changes how backslashes and quotes are read, and for
// desconocido the readings of every dialect above. A text whose end cannot be told for
// certain (an unclosed quote or comment, a comment inside another, a NUL character) is
// refused as well. Only statements separated by ';' are seen: a server that runs
// "SELECT 1 DELETE FROM t" as two statements (SQL Server) needs a guard of its own.
void comprobarSentenciaUnica(const QString &texto, DialectoSql dialecto = DialectoSql::desconocido);

// Throws std::runtime_error with a Spanish message unless texto, under every reading the
// dialect allows, begins (comments and opening parentheses aside) with a word that names a
// read: SELECT, WITH, VALUES, TABLE, and where the dialect has them SHOW, DESCRIBE/DESC,
// EXPLAIN without ANALYZE and SQLite's PRAGMA. A text holding an executable comment
// ("/*!", "/*M!", code the server runs or skips by its version) is refused on every dialect
// that has them. What is named is what may run: a word added to a dialect tomorrow is
// refused until it is listed here.
void comprobarSentenciaPermitida(const QString &texto, DialectoSql dialecto);
