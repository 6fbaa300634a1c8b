#!/usr/bin/env bash
# compilar.sh [cmake options...]
# Configures and builds into build/ (or $TOLVENIR_BUILD): every target, or only those that
# $TOLVENIR_OBJETIVOS names (separated by blanks). Extra arguments go to cmake.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVENIR_BUILD:-$raiz/build}
# Configured before with the same options, the folder needs no new configure: ninja runs
# cmake again by itself when a CMakeLists.txt changed.
opciones=$(printf '%s\n' "$raiz" "${TOLVENIR_TIPO:-RelWithDebInfo}" "$@")
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.opciones-compilar" 2>/dev/null)" != "$opciones" ]; then
  echo "Configurando…"
  rm -f "$build/.opciones-compilar"
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TOLVENIR_TIPO:-RelWithDebInfo} "$@" >/dev/null
  printf '%s\n' "$opciones" >"$build/.opciones-compilar"
fi
echo "Compilando…"
# On a terminal ninja keeps its progress on one line; elsewhere only warnings and errors show.
silencio=()
[ -t 1 ] || silencio=(-- --quiet)
# shellcheck disable=SC2086 # the list of targets splits into words
cmake --build "$build" -j"$(nproc)" ${TOLVENIR_OBJETIVOS:+--target $TOLVENIR_OBJETIVOS} "${silencio[@]}"
