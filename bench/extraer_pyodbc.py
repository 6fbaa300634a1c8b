#!/usr/bin/python3
"""The script a user would write instead: every document of a query into a folder."""
import os
import sys

import pyodbc

dsn, consulta, destino = sys.argv[1:4]
conexion = pyodbc.connect("DSN=" + dsn, autocommit=False)
cursor = conexion.cursor()
cursor.execute(consulta)
for nombre, documento in cursor:
    if documento is None:
        continue
    with open(os.path.join(destino, nombre), "wb") as fichero:
        fichero.write(documento)
conexion.close()
