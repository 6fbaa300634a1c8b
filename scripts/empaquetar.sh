#!/usr/bin/env bash
# Builds the Debian package build-paquete/tolvenir_VERSION_ARCH.deb (or in $TOLVENIR_BUILD):
# the two programs, optimised and without tests or benchmarks, the desktop entry, the icon and
# the manual pages, the licence and changelog, the AppStream metadata. Extra arguments go to
# cmake (say, -DTOLVENIR_MANTENEDOR="Name <mail>"). Install it with:
#   sudo apt install ./build-paquete/tolvenir_*.deb
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
echo "Instalando paquetes…"
"$raiz/scripts/instalar-dependencias.sh" paquete
build=${TOLVENIR_BUILD:-$raiz/build-paquete}
# shellcheck source=scripts/banderas-debian.sh
source "$raiz/scripts/banderas-debian.sh"
TOLVENIR_BUILD=$build TOLVENIR_TIPO=Release "$raiz/scripts/compilar.sh" \
  -DTOLVENIR_PRUEBAS=OFF -DTOLVENIR_BENCH=OFF -DTOLVENIR_WERROR=OFF -DTOLVENIR_PCH=ON \
  "${banderas_debian[@]}" "$@"
echo "Empaquetando…"
rm -f "$build"/tolvenir_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
ls "$build"/tolvenir_*.deb
