#!/usr/bin/env bash
# buscar-driver-odbc.sh NOMBRE_LIBRERIA
# Prints the full path of an ODBC driver library as the distribution installed it: first in
# this machine's multiarch folder, then in any /usr/lib/*/odbc or /usr/lib/* folder.
set -euo pipefail
[ $# -eq 1 ] || { echo "uso: $0 NOMBRE_LIBRERIA" >&2; exit 2; }
nombre=$1
# A caller looking up several drivers may hand the multiarch triple in (dpkg-architecture is slow).
multiarch=${TOLVENIR_MULTIARCH:-$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -dumpmachine 2>/dev/null || true)}
candidatas=()
[ -n "$multiarch" ] && candidatas+=("/usr/lib/$multiarch/odbc/$nombre" "/usr/lib/$multiarch/$nombre")
candidatas+=(/usr/lib/*/odbc/"$nombre" /usr/lib/*/"$nombre" "/usr/lib/odbc/$nombre" "/usr/lib/$nombre")
for ruta in "${candidatas[@]}"; do
  if [ -f "$ruta" ]; then
    echo "$ruta"
    exit 0
  fi
done
echo "buscar-driver-odbc.sh: no ODBC driver library $nombre under /usr/lib" >&2
exit 1
