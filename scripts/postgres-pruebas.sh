#!/usr/bin/env bash
# postgres-pruebas.sh iniciar CARPETA [registrar] | detener CARPETA
# A throw-away PostgreSQL cluster on a free loopback port, owned by the unprivileged user
# "postgres". "iniciar" writes CARPETA/pg.env with the variables the tests read. With
# "registrar" the server logs every statement with its process and application name
# (TOLVENIR_PG_REGISTRO names the log), for the tests that read what the program sent.
set -euo pipefail
accion=$1
carpeta=$2
registrar=${3:-}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
como_postgres() { if [ "$(id -un)" = postgres ]; then "$@"; else runuser -u postgres -- "$@"; fi; }

case "$accion" in
iniciar)
  mkdir -p "$carpeta"
  chown postgres "$carpeta"
  puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  contrasena=clave_pruebas
  echo -n "$contrasena" > "$carpeta/pwfile"
  chown postgres "$carpeta/pwfile"
  como_postgres "$bin/initdb" -D "$carpeta/datos" -U tolvenir --pwfile="$carpeta/pwfile" \
      -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$carpeta/initdb.log"
  opciones="-p $puerto -k $carpeta -c listen_addresses=127.0.0.1"
  [ "$registrar" = registrar ] && opciones="$opciones -c log_statement=all -c log_line_prefix='%p|%a|'"
  como_postgres "$bin/pg_ctl" -D "$carpeta/datos" -l "$carpeta/servidor.log" -w start \
      -o "$opciones" >/dev/null
  PGPASSWORD=$contrasena psql -h 127.0.0.1 -p "$puerto" -U tolvenir -d postgres -qc 'CREATE DATABASE tolvenir' >/dev/null
  cat > "$carpeta/pg.env" <<ENV
export TOLVENIR_PG_PUERTO=$puerto
export TOLVENIR_PG_USUARIO=tolvenir
export TOLVENIR_PG_CONTRASENA=$contrasena
export TOLVENIR_PG_BASE=tolvenir
ENV
  if [ "$registrar" = registrar ]; then
    echo "export TOLVENIR_PG_REGISTRO=$carpeta/servidor.log" >> "$carpeta/pg.env"
  fi
  ;;
detener)
  [ -d "$carpeta/datos" ] && como_postgres "$bin/pg_ctl" -D "$carpeta/datos" -m fast -w stop >/dev/null || true
  ;;
*) echo "uso: $0 iniciar|detener CARPETA" >&2; exit 2 ;;
esac
