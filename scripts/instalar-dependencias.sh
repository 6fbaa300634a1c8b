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
  libsqlite3-dev libpq-dev libmariadb-dev odbc-mariadb libssl-dev
  sqlite3 python3
)
paquete=(dpkg-dev)
pruebas=(dbus dbus-x11 postgresql mariadb-server python3-psycopg2 python3-pymysql strace time desktop-file-utils man-db
  lintian appstream procps exfatprogs exfat-fuse fuse3 util-linux
  btrfs-progs xfsprogs ntfs-3g acl
  # The accessibility bus test: Qt's bridge to that bus needs X, so the window runs under Xvfb.
  xvfb xauth at-spi2-core)
case "${1:-todo}" in
  programa) paquetes=("${programa[@]}") ;;
  paquete) paquetes=("${programa[@]}" "${paquete[@]}") ;;
  todo) paquetes=("${programa[@]}" "${paquete[@]}" "${pruebas[@]}") ;;
  *) echo "uso: $0 [programa|paquete|todo]" >&2; exit 2 ;;
esac
# One dpkg-query for the whole list: it names the installed ones; the rest are missing.
declare -A instalados=()
while read -r nombre estado; do
  [ "$estado" = installed ] && instalados[$nombre]=1
done < <(dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' "${paquetes[@]}" 2>/dev/null || true)
arquitectura=$(dpkg --print-architecture)
faltan=()
for p in "${paquetes[@]}"; do
  [ -n "${instalados[$p]:-}" ] || [ -n "${instalados[$p:$arquitectura]:-}" ] || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  sudo_=""; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi
