#!/usr/bin/env bash
# probar-paquete.sh CARPETA
# Builds the Debian package into CARPETA with scripts/empaquetar.sh and checks it: lintian
# (pedantic, information tags included) shows nothing that is not overridden with its
# reason; then, as root on a machine where tolvenir is not installed already, `apt install`
# puts it in place, both programs start as root and as nobody without writing anything under
# /usr, and `apt purge` leaves none of its files behind.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=$1
fallo() { echo "FALLO: $*" >&2; exit 1; }

TOLVENIR_BUILD=$build "$raiz/scripts/empaquetar.sh" >/dev/null
paquetes=("$build"/tolvenir_*.deb)
[ ${#paquetes[@]} -eq 1 ] && [ -s "${paquetes[0]}" ] || fallo "no hay un único paquete en $build"
deb=${paquetes[0]}

# Overridden tags are not shown; anything else, information included, is a fault.
informe=$(lintian --display-info --pedantic --no-cfg "$deb" 2>&1 | grep -v -e '^N:' -e '^running with root privileges' || true)
[ -z "$informe" ] || fallo "lintian:"$'\n'"$informe"
echo "lintian: sin etiquetas en $(basename "$deb")"

if [ "$(id -u)" -ne 0 ]; then
  echo "no es root: no se instala el paquete"
  exit 0
fi
if dpkg-query -W -f='${Status}' tolvenir 2>/dev/null | grep -q 'ok installed'; then
  echo "tolvenir ya está instalado en esta máquina: no se instala el paquete"
  exit 0
fi

tmp=$(mktemp -d)
chmod 755 "$tmp"
limpiar() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq tolvenir \
    >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap limpiar EXIT

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >/dev/null \
  || fallo "apt install $deb"
mapfile -t ficheros < <(dpkg -L tolvenir | while read -r f; do [ -d "$f" ] || echo "$f"; done)
[ ${#ficheros[@]} -gt 0 ] || fallo "dpkg -L tolvenir no lista ficheros"
carpetas=$(printf '%s\n' "${ficheros[@]}" | xargs -n1 dirname | sort -u)

marca=$tmp/marca
touch "$marca"
sleep 1
# Starts the window for a moment and runs tolvenir-tarea, as root or as nobody, with a home of
# its own and no session bus.
arrancar() {
  local casa=$1; shift
  mkdir -p "$casa"
  chmod 777 "$casa"
  env -i PATH=/usr/bin:/bin HOME="$casa" QT_QPA_PLATFORM=offscreen "$@" timeout -s TERM 3 tolvenir \
    >/dev/null 2>&1 || true
  env -i PATH=/usr/bin:/bin HOME="$casa" "$@" tolvenir-tarea --simular >"$casa/salida" 2>&1 || true
  grep -q "No existe el fichero de ajustes $casa/.config/tolvenir/tolvenir.INI" "$casa/salida" \
    || fallo "tolvenir-tarea no busca sus ajustes en $casa/.config/tolvenir: $(cat "$casa/salida")"
}
arrancar "$tmp/root"
arrancar "$tmp/nadie" setpriv --reuid=nobody --regid=nogroup --clear-groups --
cambiados=$(find $carpetas -maxdepth 1 -newer "$marca" ! -type d 2>/dev/null || true)
[ -z "$cambiados" ] || fallo "el programa escribió bajo /usr: $cambiados"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq tolvenir >/dev/null \
  || fallo "apt purge tolvenir"
for f in "${ficheros[@]}"; do
  [ ! -e "$f" ] || fallo "apt purge dejó $f"
done
for c in $carpetas; do
  for propio in tolvenir.INI sql.txt asignacion.txt; do
    [ ! -e "$c/$propio" ] || fallo "queda $c/$propio"
  done
done
if dpkg-query -W -f='${Status}\n' tolvenir 2>/dev/null | grep -qv 'not-installed'; then
  fallo "dpkg aún conoce tolvenir: $(dpkg-query -W -f='${Status}' tolvenir)"
fi
echo "paquete instalado, probado y purgado: $(basename "$deb")"
