#!/usr/bin/python3
"""Benchmarks tolvenir-tarea against the tools a user would use instead.

Every case prints the ratio against a baseline measured in the same run, and peak resident
memory. Makes its own data in a temporary folder; starts its own PostgreSQL server.
Usage: comparar.py BUILD_DIR [--rapido]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(RAIZ, "build")
RAPIDO = "--rapido" in sys.argv
TAREA = os.path.join(BUILD, "bin", "tolvenir-tarea")
SUELO = os.path.join(BUILD, "bin", "bench_suelo_odbc")
PYODBC = os.path.join(RAIZ, "bench", "extraer_pyodbc.py")

N_PEQUENOS, T_PEQUENOS = (500, 65536) if RAPIDO else (5000, 65536)
N_GRANDES, T_GRANDES = (20, 4 << 20) if RAPIDO else (200, 4 << 20)
T_ENORME = (64 << 20) if RAPIDO else (512 << 20)
N_DIMINUTOS = 10000 if RAPIDO else 100000


def ejecutar(orden, entorno=None, lineas=None):
    """Runs orden; returns (seconds, peak RSS in MiB). With lineas, the time of every stdout
    line is appended to it."""
    inicio = time.perf_counter()
    proceso = subprocess.Popen(orden, env=entorno, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if lineas is not None:
        for _ in proceso.stdout:
            lineas.append(time.perf_counter())
    else:
        proceso.stdout.read()
    error = proceso.stderr.read()
    _, estado, uso = os.wait4(proceso.pid, 0)
    segundos = time.perf_counter() - inicio
    proceso.returncode = os.waitstatus_to_exitcode(estado)
    if proceso.returncode != 0:
        raise SystemExit(f"falló {orden[0]}: {error.decode(errors='replace')}")
    return segundos, uso.ru_maxrss / 1024.0


def carpeta_vacia(ruta):
    shutil.rmtree(ruta, ignore_errors=True)
    os.makedirs(ruta)
    return ruta


def sqlite(db, sql):
    subprocess.run(["sqlite3", db], input=sql.encode(), check=True)


def perfil_tarea(carpeta, dsn, nombre_bd, destino, sql, usuario="", contrasena=""):
    """A folder with the window's files, as tolvenir would have left them."""
    os.makedirs(carpeta, exist_ok=True)
    ini = (
        "[Extraer documentos]\r\nCampo LOB=documento\r\nNombre campo LOB=%s\r\n"
        "Reemplazar ficheros=1\r\nSeparar documentos=0\r\n"
        "[BD]\r\nCampo nombre documento=nombre\r\n"
        "[Base datos]\r\nUsuario=%s\r\nContrase\xf1a=%s\r\nNombre ODBC=%s\r\n"
        "Nombre Base Datos=%s\r\n" % (destino, usuario, contrasena, dsn, nombre_bd)
    )
    with open(os.path.join(carpeta, "tolvenir.INI"), "wb") as f:
        f.write(ini.encode("cp1252"))
    with open(os.path.join(carpeta, "sql.txt"), "wb") as f:
        f.write(sql.encode("cp1252"))
    return carpeta


def informe(caso, medidas, base):
    t, rss = medidas[0]
    linea = f"{caso}: tolvenir-tarea {t:.2f} s, {rss:.0f} MiB pico"
    for nombre, (tb, rssb) in base.items():
        linea += f" | {nombre} {tb:.2f} s, {rssb:.0f} MiB: tiempo x{t / tb:.2f}, memoria x{rss / rssb:.2f}"
    print(linea, flush=True)


def main():
    tmp = tempfile.mkdtemp(prefix="tolvenir-bench.")
    os.chmod(tmp, 0o755)
    pg = os.path.join(tmp, "pg")
    try:
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "odbc-drivers.sh"), os.path.join(tmp, "odbc")], check=True)
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "postgres-pruebas.sh"), "iniciar", pg], check=True)
        pgenv = dict(l.split(" ", 1)[1].strip().split("=", 1) for l in open(os.path.join(pg, "pg.env")))
        db = os.path.join(tmp, "docs.sqlite")
        with open(os.path.join(tmp, "odbc", "odbc.ini"), "w") as f:
            f.write(f"[bench_sqlite]\nDriver=SQLite3\nDatabase={db}\n\n"
                    f"[bench_pg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                    f"Port={pgenv['TOLVENIR_PG_PUERTO']}\nDatabase={pgenv['TOLVENIR_PG_BASE']}\n"
                    f"Username={pgenv['TOLVENIR_PG_USUARIO']}\nPassword={pgenv['TOLVENIR_PG_CONTRASENA']}\n")
        entorno = dict(os.environ, ODBCSYSINI=os.path.join(tmp, "odbc"),
                       ODBCINI=os.path.join(tmp, "odbc", "odbc.ini"), LC_ALL="C.UTF-8",
                       HOME=tmp, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        salida = os.path.join(tmp, "salida")
        print(f"máquina: {os.cpu_count()} núcleos, {os.sysconf('SC_PAGE_SIZE') * os.sysconf('SC_PHYS_PAGES') >> 30} GiB; "
              f"{'reducido (--rapido)' if RAPIDO else 'completo'}", flush=True)

        def caso_sqlite(nombre, n, tamano):
            sqlite(db, "DROP TABLE IF EXISTS docs; CREATE TABLE docs(id INTEGER PRIMARY KEY, nombre TEXT, documento BLOB);"
                       f"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<{n}) "
                       f"INSERT INTO docs SELECT x, 'doc'||x||'.bin', randomblob({tamano}) FROM c;")
            sql = "SELECT nombre, documento FROM docs"
            perfil = perfil_tarea(os.path.join(tmp, "perfil"), "bench_sqlite", "bench", carpeta_vacia(salida), sql)
            t = ejecutar([TAREA, "--carpeta", perfil], entorno)
            destino = carpeta_vacia(salida)
            escribir = f"SELECT writefile('{destino}/'||nombre, documento) FROM docs"
            wf = ejecutar(["sqlite3", db, escribir], entorno)
            # tolvenir-tarea flushes its files to disk before it ends; so does this baseline.
            destino = carpeta_vacia(salida)
            wfs = ejecutar(["bash", "-c", f'sqlite3 "$0" "$1" && sync', db,
                            f"SELECT writefile('{destino}/'||nombre, documento) FROM docs"], entorno)
            py = ejecutar([PYODBC, "bench_sqlite", sql, carpeta_vacia(salida)], entorno)
            informe(nombre, [t], {"writefile()": wf, "writefile() + sync": wfs, "pyodbc": py})

        caso_sqlite(f"SQLite {N_PEQUENOS} x {T_PEQUENOS >> 10} KiB", N_PEQUENOS, T_PEQUENOS)
        caso_sqlite(f"SQLite {N_GRANDES} x {T_GRANDES >> 20} MiB", N_GRANDES, T_GRANDES)

        # PostgreSQL: the same small documents, stored uncompressed like the SQLite ones.
        psql = ["psql", "-q", "-h", "127.0.0.1", "-p", pgenv["TOLVENIR_PG_PUERTO"], "-U",
                pgenv["TOLVENIR_PG_USUARIO"], "-d", pgenv["TOLVENIR_PG_BASE"], "-v", "ON_ERROR_STOP=1", "-c"]
        pgentorno = dict(entorno, PGPASSWORD=pgenv["TOLVENIR_PG_CONTRASENA"])
        subprocess.run(psql + "CREATE EXTENSION IF NOT EXISTS pgcrypto; DROP TABLE IF EXISTS docs; "
                       "CREATE TABLE docs(id int, nombre text, documento bytea); "
                       "ALTER TABLE docs ALTER COLUMN documento SET STORAGE EXTERNAL; "
                       f"INSERT INTO docs SELECT x, 'doc'||x||'.bin', "
                       f"(SELECT string_agg(gen_random_bytes(1024), ''::bytea) FROM generate_series(1, {T_PEQUENOS >> 10}) g WHERE x > 0) "
                       f"FROM generate_series(1, {N_PEQUENOS}) x".split("\0"), env=pgentorno, check=True)
        sql = "SELECT nombre, documento FROM docs"
        perfil = perfil_tarea(os.path.join(tmp, "perfil_pg"), "bench_pg", "bench", carpeta_vacia(salida), sql,
                              pgenv["TOLVENIR_PG_USUARIO"], pgenv["TOLVENIR_PG_CONTRASENA"])
        t = ejecutar([TAREA, "--carpeta", perfil], entorno)
        py = ejecutar([PYODBC, "bench_pg", sql, carpeta_vacia(salida)], entorno)
        informe(f"PostgreSQL {N_PEQUENOS} x {T_PEQUENOS >> 10} KiB", [t], {"pyodbc": py})

        # One huge document: memory against the driver's own floor.
        sqlite(db, "DROP TABLE IF EXISTS docs; CREATE TABLE docs(id INTEGER PRIMARY KEY, nombre TEXT, documento BLOB);"
                   f"INSERT INTO docs VALUES (1, 'enorme.bin', randomblob({T_ENORME}));")
        sql = "SELECT nombre, documento FROM docs"
        perfil = perfil_tarea(os.path.join(tmp, "perfil"), "bench_sqlite", "bench", carpeta_vacia(salida), sql)
        t = ejecutar([TAREA, "--carpeta", perfil], entorno)
        py = ejecutar([PYODBC, "bench_sqlite", sql, carpeta_vacia(salida)], entorno)
        # The same connection options tolvenir uses: StepAPI streams rows instead of reading the
        # whole result first, and holds a row's value one more time than the default mode.
        suelo = ejecutar([SUELO, "DSN=bench_sqlite;StepAPI=1;NoCreat=1", "SELECT documento FROM docs"], entorno)
        informe(f"SQLite 1 x {T_ENORME >> 20} MiB", [t], {"pyodbc": py, "suelo del driver": suelo})

        # Many tiny records: the last tenth must cost what the first tenth cost.
        sqlite(db, "DROP TABLE IF EXISTS docs; CREATE TABLE docs(id INTEGER PRIMARY KEY, nombre TEXT, documento BLOB);"
                   f"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<{N_DIMINUTOS}) "
                   "INSERT INTO docs SELECT x, 'd'||x, randomblob(16) FROM c;")
        perfil = perfil_tarea(os.path.join(tmp, "perfil"), "bench_sqlite", "bench", carpeta_vacia(salida), sql)
        marcas = []
        t, rss = ejecutar([TAREA, "--carpeta", perfil], entorno, marcas)
        por_registro = marcas[1::2]  # two lines a record: its write line and its copy line
        decimo = len(por_registro) // 10
        primero = por_registro[decimo] - por_registro[0]
        ultimo = por_registro[-1] - por_registro[-1 - decimo]
        print(f"SQLite {N_DIMINUTOS} registros diminutos: {t:.2f} s, {rss:.0f} MiB pico | "
              f"último décimo / primer décimo x{ultimo / primero:.2f}", flush=True)

        # The grid: a 1,000,000-row result shown as fast as a 10-row one (SQLite and PostgreSQL).
        subprocess.run([os.path.join(BUILD, "bin", "bench_grid")], env=dict(entorno, **pgenv), check=True)
    finally:
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "postgres-pruebas.sh"), "detener", pg])
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
