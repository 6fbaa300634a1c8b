#!/usr/bin/env bash
# Installs, builds (optimised) what the benchmarks run, and runs them. Pass --rapido for a
# short run. The exFAT benchmark (bench/exfat.py) needs root for its loop device.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
export TOLVENIR_BUILD=$raiz/build-bench TOLVENIR_TIPO=Release TOLVENIR_OBJETIVOS="tolvenir-tarea bench_tarea_odbc bench_grid bench_escribir_trozos bench_ventana bench_log bench_consulta"
"$raiz/scripts/compilar.sh"
/usr/bin/python3 "$raiz/bench/comparar.py" "$TOLVENIR_BUILD" "$@"
# MariaDB on its own engine against a PyMySQL script, the ODBC engine beside it.
/usr/bin/python3 "$raiz/bench/comparar_mariadb.py" "$TOLVENIR_BUILD" "$@"
# The same documents onto an exFAT drive through FUSE, against cp (needs root: a loop device).
/usr/bin/python3 "$raiz/bench/exfat.py" "$TOLVENIR_BUILD" "$@"
# "Ext. Todos" in the window against tolvenir-tarea on the same data.
odbc_ventana=$(mktemp -d)
"$raiz/scripts/odbc-drivers.sh" "$odbc_ventana" >/dev/null
ODBCSYSINI=$odbc_ventana QT_QPA_PLATFORM=offscreen "$TOLVENIR_BUILD/bin/bench_ventana" 2>/dev/null
rm -rf "$odbc_ventana"
# The log pane with a million lines, and the query box with a one-line query of a megabyte.
QT_QPA_PLATFORM=offscreen "$TOLVENIR_BUILD/bin/bench_log" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$TOLVENIR_BUILD/bin/bench_consulta" 2>/dev/null
