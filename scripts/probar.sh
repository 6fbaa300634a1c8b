#!/usr/bin/env bash
# Installs, builds and runs every test: starts a PostgreSQL and a MariaDB server of its own and
# a Secret Service inside a private D-Bus session, with ODBC drivers registered in files of its own.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
"$raiz/scripts/instalar-dependencias.sh"
TOLVENIR_BUILD=${TOLVENIR_BUILD:-$raiz/build-pruebas}
export TOLVENIR_BUILD
# shellcheck source=scripts/banderas-debian.sh
source "$raiz/scripts/banderas-debian.sh"
"$raiz/scripts/compilar.sh" -DTOLVENIR_WERROR=ON "${banderas_debian[@]}"

tmp=$(mktemp -d /tmp/tolvenir-pruebas.XXXXXX)
chmod 755 "$tmp"
limpiar() {
  if [ -n "${exfat_lazo:-}" ]; then
    umount "$tmp/exfat" 2>/dev/null || fusermount -u "$tmp/exfat" 2>/dev/null || true
    losetup -d "$exfat_lazo" 2>/dev/null || true
  fi
  "$raiz/scripts/postgres-pruebas.sh" detener "$tmp/pg" || true
  "$raiz/scripts/mariadb-pruebas.sh" detener "$tmp/my" || true
  rm -rf "$tmp" 2>/dev/null || true
}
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
