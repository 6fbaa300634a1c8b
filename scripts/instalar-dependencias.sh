#!/usr/bin/env bash
# instalar-dependencias.sh [programa|paquete|todo]
# Installs the Debian packages that building and running the program need ("programa"), and
# making its Debian package ("paquete"), or by default all that testing and benchmarking need
# as well ("todo").
set -euo pipefail
programa=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql
  libsecret-1-dev libglib2.0-dev gnome-keyring
  libsqlite3-dev libpq-dev odbc-mariadb libssl-dev
  sqlite3 python3
)
paquete=(librsvg2-bin)
pruebas=(dbus dbus-x11 postgresql mariadb-server python3-psycopg2 strace time desktop-file-utils man-db
  exfatprogs exfat-fuse fuse3 util-linux)
case "${1:-todo}" in
  programa) paquetes=("${programa[@]}") ;;
  paquete) paquetes=("${programa[@]}" "${paquete[@]}") ;;
  todo) paquetes=("${programa[@]}" "${paquete[@]}" "${pruebas[@]}") ;;
  *) echo "uso: $0 [programa|paquete|todo]" >&2; exit 2 ;;
esac
faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  sudo_=""; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi
