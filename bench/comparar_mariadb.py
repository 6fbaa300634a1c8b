#!/usr/bin/python3
"""Benchmarks tolvenir-tarea on MariaDB (its own engine, on libmariadb) against a PyMySQL
script that writes the same files, and shows the ODBC engine on the same data beside it.

Prints one Markdown table in the form of comparar.py: ratios against baselines measured in
the same run, interleaved, peaks of memory above the idle size (printed, never enforced).
Starts its own MariaDB server.
Usage: comparar_mariadb.py BUILD_DIR [--rapido]
"""
import itertools
import os
import shutil
import subprocess
import tempfile

from comparar import (KIB, MIB, RAIZ, RAPIDO, TAREA, TAREA_ODBC, Fallo, cifras, como_maximo,
                      encabezado, ejecutar_caso, fila, mediana, medir, perfil_tarea, pico, pie, rango,
                      razones, tam)

PYMYSQL = os.path.join(RAIZ, "bench", "extraer_pymysql.py")
CASO_PEQUENOS = (200, 64 * KIB) if RAPIDO else (2000, 64 * KIB)
T_ENORME = (64 if RAPIDO else 256) * MIB


def main():
    tmp = tempfile.mkdtemp(prefix="tolvenir-bench-my.")
    os.chmod(tmp, 0o755)
    my = os.path.join(tmp, "my")
    fallos = []
    try:
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "odbc-drivers.sh"), os.path.join(tmp, "odbc")],
                       check=True)
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "mariadb-pruebas.sh"), "iniciar", my], check=True)
        myenv = dict(l.split(" ", 1)[1].strip().split("=", 1) for l in open(os.path.join(my, "mariadb.env")))
        with open(os.path.join(tmp, "odbc", "odbc.ini"), "w") as f:
            f.write(f"[bench_my]\nDriver=MariaDB\nServer=127.0.0.1\nPort={myenv['TOLVENIR_MY_PUERTO']}\n"
                    f"Database={myenv['TOLVENIR_MY_BASE']}\n")
        entorno = dict(os.environ, ODBCSYSINI=os.path.join(tmp, "odbc"),
                       ODBCINI=os.path.join(tmp, "odbc", "odbc.ini"), LC_ALL="C.UTF-8",
                       HOME=tmp, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        myentorno = dict(entorno, MYSQL_HOST="127.0.0.1", MYSQL_TCP_PORT=myenv["TOLVENIR_MY_PUERTO"],
                         MYSQL_USER=myenv["TOLVENIR_MY_USUARIO"], MYSQL_PWD=myenv["TOLVENIR_MY_CONTRASENA"],
                         MYSQL_DATABASE=myenv["TOLVENIR_MY_BASE"])
        salida = os.path.join(tmp, "salida")
        perfiles = itertools.count()
        credenciales = ("bench_my", myenv["TOLVENIR_MY_USUARIO"], myenv["TOLVENIR_MY_CONTRASENA"])

        def tarea(sql, programa=TAREA):
            perfil = os.path.join(tmp, f"perfil{next(perfiles)}")
            perfil_tarea(perfil, credenciales[0], salida, sql, *credenciales[1:])
            return [programa, "--carpeta", perfil]

        def pymysql_sync(sql):
            return ["bash", "-c", '"$0" "$1" "$2" && sync', PYMYSQL, sql, salida]

        def mariadb(sql):
            subprocess.run(["mariadb", "--no-defaults", "-h", "127.0.0.1", "-P", myenv["TOLVENIR_MY_PUERTO"],
                            "-u", myenv["TOLVENIR_MY_USUARIO"], "--max-allowed-packet=1G",
                            "-D", myenv["TOLVENIR_MY_BASE"], "-e", sql],
                           env=myentorno, check=True, stdout=subprocess.DEVNULL)

        def tabla(nombre, n, tamano):
            # Random bytes, 1 KiB at a time repeated: nothing on the way compresses them.
            mariadb(f"DROP TABLE IF EXISTS {nombre}; "
                    f"CREATE TABLE {nombre}(id int PRIMARY KEY, nombre varchar(40), documento longblob); "
                    f"INSERT INTO {nombre} SELECT seq, concat('doc', seq, '.bin'), "
                    f"repeat(random_bytes(1024), {tamano // KIB}) FROM seq_1_to_{n}")

        def caso(titulo, cuerpo):
            ejecutar_caso(fallos, titulo, cuerpo)

        encabezado()

        reposo = {}
        sql = "SELECT nombre, documento FROM docs"

        def en_reposo(titulo):
            tabla("docs", 1, KIB)
            r = medir({"propio": (tarea(sql), entorno), "pymysql": (pymysql_sync(sql), myentorno)}, salida)
            reposo["m"] = r["propio"]
            fila(titulo, "arranque y tamaño en reposo: su tiempo / el del script PyMySQL + `sync`",
                 cifras(r["propio"]), cifras(r["pymysql"]), rango(razones(r, "propio", "pymysql")))
        caso("MariaDB, un registro diminuto", en_reposo)

        def medida(titulo, n, tamano, limite_memoria):
            if "m" not in reposo:
                raise Fallo("sin el tamaño en reposo")
            tabla("docs", n, tamano)
            r = medir({"propio": (tarea(sql), entorno), "odbc": (tarea(sql, TAREA_ODBC), entorno),
                       "pymysql": (pymysql_sync(sql), myentorno)}, salida)
            propio = r["propio"]
            razon = razones(r, "propio", "pymysql")
            fila(titulo, "tiempo / script PyMySQL (`SSCursor`, un fichero por documento) + `sync`",
                 cifras(propio), cifras(r["pymysql"]), rango(razon), como_maximo(mediana(razon), 1.0))
            quieto = pico(reposo["m"])
            sobre = pico(propio) - quieto
            limite, unidad, razon = limite_memoria(sobre)
            fila(titulo, f"memoria: pico {pico(propio):.0f} MiB − reposo {quieto:.0f} MiB "
                         f"(PyMySQL: pico {pico(r['pymysql']):.0f} MiB)",
                 f"{sobre:.1f} MiB sobre el reposo", f"documento {tam(tamano)}", f"{razon:.2f}{unidad}",
                 como_maximo(razon, limite, unidad))
            fila(titulo, "motor ODBC (`bench_tarea_odbc`): su tiempo / el del motor propio",
                 cifras(propio), cifras(r["odbc"]), rango(razones(r, "odbc", "propio")))

        n, tamano = CASO_PEQUENOS
        caso(f"MariaDB {n:,} × {tam(tamano)}",
             lambda t: medida(t, n, tamano, lambda sobre: (64, " MiB", sobre)))
        caso(f"MariaDB 1 × {tam(T_ENORME)} LONGBLOB",
             lambda t: medida(t, 1, T_ENORME, lambda sobre: (1.2, "", sobre * MIB / T_ENORME)))
        pie()
    finally:
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "mariadb-pruebas.sh"), "detener", my])
        shutil.rmtree(tmp, ignore_errors=True)
    if fallos:
        raise SystemExit("\nFallaron: " + ", ".join(fallos))


if __name__ == "__main__":
    main()
