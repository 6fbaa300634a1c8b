#!/usr/bin/env bash
# Installs, builds (optimised) what the benchmarks run, and runs them. Pass --rapido for a
# short run.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
export TOLVENIR_BUILD=$raiz/build-bench TOLVENIR_TIPO=Release TOLVENIR_OBJETIVOS="tolvenir-tarea bench_tarea_odbc bench_grid"
"$raiz/scripts/compilar.sh"
/usr/bin/python3 "$raiz/bench/comparar.py" "$TOLVENIR_BUILD" "$@"
