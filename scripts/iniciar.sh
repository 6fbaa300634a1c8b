#!/usr/bin/env bash
# Installs, builds, prepares the sample database and starts the program on it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
"$raiz/scripts/compilar.sh"
"$raiz/scripts/preparar-muestra.sh" "$raiz/build/bin"
cd "$raiz/build/bin"
export ODBCSYSINI=$PWD/muestra ODBCINI=$PWD/muestra/odbc.ini
exec ./tolvenir
