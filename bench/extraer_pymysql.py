#!/usr/bin/python3
"""The script a user would write instead: every document of a query into a folder, with
PyMySQL's unbuffered cursor (rows as they come, not the whole result first).
The server comes from the environment: MYSQL_HOST, MYSQL_TCP_PORT, MYSQL_USER, MYSQL_PWD and
MYSQL_DATABASE."""
import os
import sys

import pymysql
import pymysql.cursors

consulta, destino = sys.argv[1:3]
conexion = pymysql.connect(host=os.environ["MYSQL_HOST"], port=int(os.environ["MYSQL_TCP_PORT"]),
                           user=os.environ["MYSQL_USER"], password=os.environ["MYSQL_PWD"],
                           database=os.environ["MYSQL_DATABASE"], max_allowed_packet=1 << 30,
                           cursorclass=pymysql.cursors.SSCursor)
cursor = conexion.cursor()
cursor.execute(consulta)
for nombre, documento in cursor:
    if documento is None:
        continue
    with open(os.path.join(destino, nombre), "wb") as fichero:
        fichero.write(documento)
conexion.close()
