#!/usr/bin/env bash
# Installs what building and running need, builds the two programs into build/ (or
# $TOLVENIR_BUILD) without tests or benchmarks, prepares the sample database (once; it is
# reused while intact) and opens the window on it.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
echo "Instalando paquetes…"
"$raiz/scripts/instalar-dependencias.sh" programa
build=${TOLVENIR_BUILD:-$raiz/build}
# Optimised, without debug information and with Qt's headers precompiled: the quickest first
# build. The options are given every time, so a folder configured otherwise before (say, with
# -Werror) is set back.
TOLVENIR_BUILD=$build TOLVENIR_TIPO=Release TOLVENIR_OBJETIVOS="tolvenir tolvenir-tarea" \
  "$raiz/scripts/compilar.sh" \
  -DTOLVENIR_PRUEBAS=OFF -DTOLVENIR_BENCH=OFF -DTOLVENIR_WERROR=OFF -DTOLVENIR_PCH=ON
echo "Preparando la muestra…"
"$raiz/scripts/preparar-muestra.sh" "$build/bin"
echo "Abriendo Tolvenir…"
cd "$build/bin"
# The sample's data source and drivers are in files of its own, not in the system's.
export ODBCSYSINI=$PWD/muestra ODBCINI=$PWD/muestra/odbc.ini
exec ./tolvenir
