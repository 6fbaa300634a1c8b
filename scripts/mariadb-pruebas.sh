#!/usr/bin/env bash
# mariadb-pruebas.sh iniciar CARPETA | detener CARPETA
# A throw-away MariaDB server on a free loopback port with a socket of its own, run as the
# unprivileged user "mysql" when started by root. The login "tolvenir" owns the database
# "tolvenir" and may write to it, as a user's login often can; "bdp_raro" may only read it.
# "iniciar" writes CARPETA/mariadb.env with the variables the tests read.
set -euo pipefail
accion=$1
carpeta=$2

case "$accion" in
iniciar)
  mkdir -p "$carpeta"
  carpeta=$(cd "$carpeta" && pwd)
  opcion_usuario=()
  if [ "$(id -u)" -eq 0 ]; then
    opcion_usuario=(--user=mysql)
    chown mysql "$carpeta"
  fi
  puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  contrasena=clave_pruebas
  # Run once while the grant tables are made, so no account is open between start and setup.
  # Bootstrap runs without grant tables; loading them lets CREATE USER work.
  cat > "$carpeta/inicial.sql" <<SQL
FLUSH PRIVILEGES;
CREATE DATABASE tolvenir CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER 'tolvenir'@'%' IDENTIFIED BY '$contrasena';
GRANT ALL PRIVILEGES ON tolvenir.* TO 'tolvenir'@'%';
-- Its password holds every character a connection string could split on.
CREATE USER 'bdp_raro'@'%' IDENTIFIED BY 'a;b}c=d{e}';
GRANT SELECT ON tolvenir.* TO 'bdp_raro'@'%';
SQL
  mariadb-install-db --no-defaults "${opcion_usuario[@]}" --datadir="$carpeta/datos" \
      --skip-test-db --skip-name-resolve --auth-root-authentication-method=socket \
      --extra-file="$carpeta/inicial.sql" >"$carpeta/install-db.log" 2>&1 \
    || { cat "$carpeta/install-db.log" >&2; exit 1; }
  # Documents of tens of MiB travel in one packet; durability is of no use here.
  mariadbd --no-defaults "${opcion_usuario[@]}" --datadir="$carpeta/datos" \
      --port="$puerto" --bind-address=127.0.0.1 --socket="$carpeta/mariadb.sock" \
      --pid-file="$carpeta/mariadb.pid" --log-error="$carpeta/servidor.log" \
      --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
      --max-allowed-packet=1G --innodb-buffer-pool-size=64M --innodb-log-file-size=64M \
      --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --skip-log-bin \
      </dev/null >/dev/null 2>&1 &
  servidor=$!
  listo=false
  for _ in $(seq 600); do
    if MYSQL_PWD=$contrasena mariadb --no-defaults -h 127.0.0.1 -P "$puerto" -u tolvenir \
        -D tolvenir -e 'SELECT 1' >/dev/null 2>&1; then
      listo=true
      break
    fi
    kill -0 "$servidor" 2>/dev/null || break
    sleep 0.1
  done
  if ! $listo; then
    kill -TERM "$servidor" 2>/dev/null || true
    cat "$carpeta/servidor.log" >&2
    echo "mariadb-pruebas.sh: the server did not become ready" >&2
    exit 1
  fi
  cat > "$carpeta/mariadb.env" <<ENV
export TOLVENIR_MY_PUERTO=$puerto
export TOLVENIR_MY_USUARIO=tolvenir
export TOLVENIR_MY_CONTRASENA=$contrasena
export TOLVENIR_MY_BASE=tolvenir
ENV
  ;;
detener)
  [ -f "$carpeta/mariadb.pid" ] || exit 0
  pid=$(cat "$carpeta/mariadb.pid")
  kill -TERM "$pid" 2>/dev/null || exit 0
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  ;;
*) echo "uso: $0 iniciar|detener CARPETA" >&2; exit 2 ;;
esac
