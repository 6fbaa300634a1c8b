#!/usr/bin/env bash
# Configures and builds into build/ (or $TOLVENIR_BUILD). Extra arguments go to cmake.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVENIR_BUILD:-$raiz/build}
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TOLVENIR_TIPO:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
