#!/usr/bin/python3
"""The script a user would write instead: every document of a query into a folder.
The server comes from the libpq environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSWORD)."""
import os
import sys

import psycopg2

consulta, destino = sys.argv[1:3]
conexion = psycopg2.connect("")
cursor = conexion.cursor()
cursor.execute(consulta)
for nombre, documento in cursor:
    if documento is None:
        continue
    with open(os.path.join(destino, nombre), "wb") as fichero:
        fichero.write(documento)
conexion.close()
