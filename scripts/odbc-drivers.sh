#!/usr/bin/env bash
# Writes odbcinst.ini for the SQLite and PostgreSQL drivers into folder $1.
# Used with ODBCSYSINI so nothing is registered in the system files.
set -euo pipefail
destino=$1
mkdir -p "$destino"
libdir=/usr/lib/$(gcc -dumpmachine)/odbc
cat > "$destino/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$libdir/libsqlite3odbc.so
Setup=$libdir/libsqlite3odbc.so

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$libdir/psqlodbcw.so
Setup=$libdir/libodbcpsqlS.so
INI
