#!/usr/bin/env bash
# Installs what building and running need, builds the two programs into build/ (or
# $TOLVENIR_BUILD) without tests or benchmarks, prepares the sample database (once; it is
# reused while intact) and opens the window on it. One line per step; a step's own output
# (the package manager's, the compiler's) shows only when it fails.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVENIR_BUILD:-$raiz/build}
salida=$(mktemp)
trap 'rm -f "$salida"' EXIT

paso() {
  local texto=$1
  shift
  echo "$texto"
  if ! "$@" >"$salida" 2>&1; then
    cat "$salida" >&2
    echo "iniciar.sh: ha fallado el paso «${texto%…}»; su salida está arriba." >&2
    exit 1
  fi
}

paso "Instalando paquetes…" "$raiz/scripts/instalar-dependencias.sh" programa
# Optimised, without debug information and with Qt's headers precompiled: the quickest first
# build. The options are given every time, so a folder configured otherwise before (say, with
# -Werror) is set back.
paso "Compilando (la primera vez tarda unos minutos)…" \
  env TOLVENIR_BUILD="$build" TOLVENIR_TIPO=Release TOLVENIR_OBJETIVOS="tolvenir tolvenir-tarea" \
  "$raiz/scripts/compilar.sh" \
  -DTOLVENIR_PRUEBAS=OFF -DTOLVENIR_BENCH=OFF -DTOLVENIR_WERROR=OFF -DTOLVENIR_PCH=ON
paso "Preparando la muestra…" "$raiz/scripts/preparar-muestra.sh" "$build/bin"
echo "Abriendo Tolvenir…"
rm -f "$salida"
cd "$build/bin"
# The sample's data source and drivers are in files of its own, not in the system's.
export ODBCSYSINI=$PWD/muestra ODBCINI=$PWD/muestra/odbc.ini
exec ./tolvenir
