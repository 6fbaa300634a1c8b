#!/usr/bin/env bash
# Installs, builds and runs every test: starts a PostgreSQL and a MariaDB server of its own and
# a Secret Service inside a private D-Bus session, with ODBC drivers registered in files of its own.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
TOLVENIR_BUILD=${TOLVENIR_BUILD:-$raiz/build-pruebas}
export TOLVENIR_BUILD
"$raiz/scripts/compilar.sh" -DTOLVENIR_WERROR=ON

tmp=$(mktemp -d /tmp/tolvenir-pruebas.XXXXXX)
chmod 755 "$tmp"
limpiar() {
  if [ -n "${exfat_lazo:-}" ]; then
    umount "$tmp/exfat" 2>/dev/null || fusermount -u "$tmp/exfat" 2>/dev/null || true
    losetup -d "$exfat_lazo" 2>/dev/null || true
  fi
  for m in "${imagenes[@]}"; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  "$raiz/scripts/postgres-pruebas.sh" detener "$tmp/pg" || true
  "$raiz/scripts/mariadb-pruebas.sh" detener "$tmp/my" || true
  rm -rf "$tmp" 2>/dev/null || true
}
imagenes=()  # mount points of the loop images below
trap limpiar EXIT

# An exFAT drive through FUSE, as a USB drive is: the file tests write on it too. Where FUSE or
# a loop device is not at hand, those tests say so and skip their exFAT rows.
exfat_lazo=""
if truncate -s 64M "$tmp/exfat.img" && mkfs.exfat "$tmp/exfat.img" >/dev/null 2>&1 \
   && exfat_lazo=$(losetup -f --show "$tmp/exfat.img" 2>/dev/null) && mkdir -p "$tmp/exfat" \
   && mount.exfat-fuse -o allow_other "$exfat_lazo" "$tmp/exfat" >/dev/null 2>&1; then
  export TOLVENIR_EXFAT=$tmp/exfat
else
  echo "probar.sh: no exFAT drive through FUSE here; the exFAT rows of the file tests are skipped" >&2
fi

# Btrfs (copy-on-write), XFS and NTFS through ntfs-3g, each on a loop image; the variable
# TOLVENIR_BTRFS, TOLVENIR_XFS or TOLVENIR_NTFS names its mount point. Where one cannot be made
# or mounted, the rows that need it say so and skip.
montar_imagen() {
  local sistema=$1 tamano=$2 variable=$3
  local imagen=$tmp/$sistema.img carpeta=$tmp/$sistema
  if truncate -s "$tamano" "$imagen" && mkdir -p "$carpeta" && case $sistema in
       btrfs) mkfs.btrfs -q "$imagen" && mount -o loop "$imagen" "$carpeta" ;;
       xfs) mkfs.xfs -q "$imagen" && mount -o loop "$imagen" "$carpeta" ;;
       ntfs) mkntfs -q -F -f "$imagen" && ntfs-3g -o allow_other "$imagen" "$carpeta" ;;
     esac >/dev/null 2>&1; then
    imagenes+=("$carpeta")
    export "$variable=$carpeta"
  else
    echo "probar.sh: no $sistema loop image here; the $sistema rows of the file tests are skipped" >&2
  fi
}
montar_imagen btrfs 160M TOLVENIR_BTRFS
montar_imagen xfs 320M TOLVENIR_XFS
montar_imagen ntfs 64M TOLVENIR_NTFS

"$raiz/scripts/postgres-pruebas.sh" iniciar "$tmp/pg" registrar
# shellcheck disable=SC1091
source "$tmp/pg/pg.env"
"$raiz/scripts/mariadb-pruebas.sh" iniciar "$tmp/my"
# shellcheck disable=SC1091
source "$tmp/my/mariadb.env"
"$raiz/scripts/odbc-drivers.sh" "$tmp/odbc"
cat > "$tmp/odbc/odbc.ini" <<INI
[tolvenir_pg]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$TOLVENIR_PG_PUERTO
Database=$TOLVENIR_PG_BASE
Username=$TOLVENIR_PG_USUARIO

[tolvenir_my]
Driver=MariaDB
Server=127.0.0.1
Port=$TOLVENIR_MY_PUERTO
Database=$TOLVENIR_MY_BASE
User=$TOLVENIR_MY_USUARIO
INI

export ODBCSYSINI=$tmp/odbc ODBCINI=$tmp/odbc/odbc.ini
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
export TOLVENIR_EXIGIR_PG=1 TOLVENIR_PG_DSN=tolvenir_pg
export TOLVENIR_EXIGIR_MY=1 TOLVENIR_MY_DSN=tolvenir_my
export HOME=$tmp/home
mkdir -p "$HOME"

dbus-run-session -- bash -c '
  echo -n clave_llavero | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir "$TOLVENIR_BUILD" --output-on-failure -j2 "$@"
' probar "$@"
