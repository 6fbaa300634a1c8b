#!/usr/bin/python3
"""The least a safe replace takes: each document of a SQLite query written to a temporary file
beside its target, then renamed over it (never a partial file at the target's name); the disks
flushed once at the end.
Usage: reemplazar_seguro.py DB SQL CARPETA
"""
import os
import sqlite3
import sys


def main():
    db, sql, carpeta = sys.argv[1:4]
    for nombre, documento in sqlite3.connect(db).execute(sql):
        destino = os.path.join(carpeta, nombre)
        temporal = os.path.join(carpeta, f".{nombre}.tmp")
        with open(temporal, "wb") as f:
            f.write(documento)
        os.rename(temporal, destino)
    os.sync()


if __name__ == "__main__":
    main()
