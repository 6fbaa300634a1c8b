#!/usr/bin/env bash
# Installs, builds, prepares the sample database and starts the program on it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
build=${TOLVENIR_BUILD:-$raiz/build}
TOLVENIR_BUILD=$build "$raiz/scripts/compilar.sh"
"$raiz/scripts/preparar-muestra.sh" "$build/bin"
cd "$build/bin"
export ODBCSYSINI=$PWD/muestra ODBCINI=$PWD/muestra/odbc.ini
exec ./tolvenir
