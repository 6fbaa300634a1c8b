#!/usr/bin/env bash
# Writes odbcinst.ini for the SQLite, PostgreSQL and MariaDB drivers into folder $1.
# Used with ODBCSYSINI so nothing is registered in the system files.
set -euo pipefail
destino=$1
mkdir -p "$destino"
buscar="$(cd "$(dirname "$0")" && pwd)/buscar-driver-odbc.sh"
# gcc answers at once where dpkg-architecture (Perl) takes a while; a triple that differs from
# the multiarch folder only sends buscar-driver-odbc.sh to its wider search.
TOLVENIR_MULTIARCH=${TOLVENIR_MULTIARCH:-$(gcc -dumpmachine 2>/dev/null || dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || true)}
export TOLVENIR_MULTIARCH
sqlite=$("$buscar" libsqlite3odbc.so)
postgres=$("$buscar" psqlodbcw.so)
mariadb=$("$buscar" libmaodbc.so)
cat > "$destino/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$sqlite
Setup=$sqlite

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$postgres

[MariaDB]
Description=MariaDB Connector/ODBC
Driver=$mariadb
INI
