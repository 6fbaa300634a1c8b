#!/usr/bin/env bash
# preparar-muestra.sh CARPETA
# Makes the sample SQLite database CARPETA/muestra/muestra.db with scripts/muestra.py,
# registers it as the data source "tolvenir_muestra" in CARPETA/muestra/odbc.ini with the
# drivers in CARPETA/muestra/odbcinst.ini, and, unless the user already has them, writes
# CARPETA/tolvenir.INI, CARPETA/sql.txt and CARPETA/asignacion.txt so that "&Ejecutar" shows
# the sample at once and "Ext. Todos" extracts it: documents go to CARPETA/extraidos, into a
# subfolder per first three letters of their names, and are copied on into the folder that
# asignacion.txt assigns to those letters, under CARPETA/copias. The query leaves out the
# records without document, which no copy could be made of: the first run logs no "ERROR".
# The database is made once and kept while it is whole and muestra.py is unchanged.
# Start the program with
#   ODBCSYSINI=CARPETA/muestra ODBCINI=CARPETA/muestra/odbc.ini CARPETA/tolvenir
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "uso: $0 CARPETA" >&2
  exit 2
fi
raiz=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
carpeta=$(cd "$1" && pwd)
muestra=$carpeta/muestra
# The assigned folders are made by the run itself, but not their parent.
mkdir -p "$muestra" "$carpeta/extraidos" "$carpeta/copias"

"$raiz/scripts/odbc-drivers.sh" "$muestra"
cat > "$muestra/odbc.ini" <<INI
[tolvenir_muestra]
Description=Tolvenir sample documents
Driver=SQLite3
Database=$muestra/muestra.db
INI

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# The generator's checksum stands beside the database it made.
base=$muestra/muestra.db
huella=$(sha256sum "$raiz/scripts/muestra.py" | cut -d' ' -f1)
if [ -f "$base" ] && [ "$(cat "$base.huella" 2>/dev/null)" = "$huella" ] &&
   [ "$(sqlite3 -readonly "$base" 'PRAGMA quick_check' 2>/dev/null)" = ok ]; then
  echo "La muestra está intacta: $base"
else
  rm -f "$base.huella"
  "$python" "$raiz/scripts/muestra.py" "$base"
  echo "$huella" > "$base.huella"
fi

# The three files there already: nothing to write, and no Python to start.
[ -e "$carpeta/tolvenir.INI" ] && [ -e "$carpeta/sql.txt" ] && [ -e "$carpeta/asignacion.txt" ] && exit 0
"$python" - "$carpeta" <<'PY'
import os, sys

carpeta = sys.argv[1]

def escribir_si_falta(ruta, lineas):
    if os.path.exists(ruta):
        return
    texto = "\r\n".join(lineas)
    try:
        datos = texto.encode("cp1252")
    except UnicodeEncodeError:
        datos = b"\xef\xbb\xbf" + texto.encode("utf-8")
    with open(ruta + ".nuevo", "wb") as f:
        f.write(datos)
    os.replace(ruta + ".nuevo", ruta)

escribir_si_falta(os.path.join(carpeta, "tolvenir.INI"), [
    "[Extraer documentos]",
    "Campo LOB=documento",
    "Nombre campo LOB=" + os.path.join(carpeta, "extraidos"),
    "Separar documentos=1",
    "Posici\u00f3n inicial=1",
    "N\u00ba caracteres=3",
    "[BD]",
    "Campo nombre documento=nombre",
    "[Base datos]",
    "Nombre ODBC=tolvenir_muestra",
    "Nombre Base Datos=muestra",
    "Tama\u00f1o de cach\u00e9 BLOB=100000",
    ""])
escribir_si_falta(os.path.join(carpeta, "sql.txt"), [
    "SELECT id, nombre, tipo, tamano, documento",
    "FROM documentos",
    "WHERE documento IS NOT NULL",
    "ORDER BY id"])
# Every code the sample's names give (their first three letters), each to a folder of its own.
copias = os.path.join(carpeta, "copias")
escribir_si_falta(os.path.join(carpeta, "asignacion.txt"), [
    codigo + "=" + os.path.join(copias, nombre) for codigo, nombre in [
        ("act", "actas"), ("can", "canciones"), ("fot", "fotograf\u00edas"),
        ("ima", "grandes"), ("inf", "informes"), ("man", "grandes"),
        ("ni\u00f1", "ni\u00f1os"), ("pre", "presupuestos"), ("res", "rese\u00f1as"),
        ("sol", "solicitudes")]] + [""])
PY
