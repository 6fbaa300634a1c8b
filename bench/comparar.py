#!/usr/bin/python3
"""Benchmarks tolvenir-tarea against the tools a user would use instead.

Prints one Markdown table: for every case, the ratio against baselines measured in the same
run (the median of the rounds' ratios, with the lowest and highest), peak resident memory, and
the target beside each ratio (printed, never enforced), with the load average at its start and
its end. The
ODBC engine (bench_tarea_odbc: tolvenir-tarea with the ODBC engine built directly) runs on the same data, so its figures stay visible. On the
64 KiB cases, the run with --manifiesto against the same run without it. Makes its own data
in a temporary folder; starts its own PostgreSQL server.
Usage: comparar.py BUILD_DIR [--rapido]
"""
import collections
import itertools
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(RAIZ, "build")
RAPIDO = "--rapido" in sys.argv
TAREA = os.path.join(BUILD, "bin", "tolvenir-tarea")
TAREA_ODBC = os.path.join(BUILD, "bin", "bench_tarea_odbc")
TROZOS = os.path.join(BUILD, "bin", "bench_escribir_trozos")
PSYCOPG2 = os.path.join(RAIZ, "bench", "extraer_psycopg2.py")
REEMPLAZAR = os.path.join(RAIZ, "bench", "reemplazar_seguro.py")

KIB, MIB = 1 << 10, 1 << 20
# Every measure is taken in rounds: each round runs it and its baselines one after the other,
# in an order that turns from round to round, and gives one ratio of each pair. The machine is
# shared: a slow moment stays in its own round, and the spread of the rounds shows it. The
# highest peak of memory counts.
REPETICIONES = 3 if RAPIDO else 5
# The manifest's cost is a tenth of a run or so, within the noise of a few rounds: more of them.
REPETICIONES_MANIFIESTO = 5 if RAPIDO else 9
# The size of the cases measured with and without --manifiesto.
T_MANIFIESTO = 64 * KIB
CASOS_SQLITE = [(500, 64 * KIB), (20, 4 * MIB)] if RAPIDO else [(5000, 64 * KIB), (200, 4 * MIB)]
T_ENORME = (64 if RAPIDO else 512) * MIB
CASOS_PG = [(200, 64 * KIB), (2, 50 * MIB)] if RAPIDO else [(2000, 64 * KIB), (10, 50 * MIB)]
N_DIMINUTOS, T_DIMINUTO = (10000 if RAPIDO else 100000), KIB
# Documents written over files an earlier run left.
N_REEMPLAZO, T_REEMPLAZO = 2000, 64 * KIB
# System calls per document: counted on N and on 2N documents, so that start-up cancels out.
N_LLAMADAS = 1000

Medida = collections.namedtuple("Medida", "segundos cpu mib marcas")


class Fallo(Exception):
    pass


def ejecutar(orden, entorno, con_marcas=False):
    """Runs orden with its output thrown away, as a scheduled run would; with con_marcas, its
    output comes through a pipe instead and the time of every line is kept. The peak comes
    from GNU time: a child of this script would count this script's own size as its peak,
    since a process inherits its parent's high-water mark when it is forked."""
    marcas = []
    pico = tempfile.NamedTemporaryFile(prefix="tolvenir-pico.")
    inicio = time.perf_counter()
    proceso = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", pico.name] + orden, env=entorno,
                               stdout=subprocess.PIPE if con_marcas else subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    if con_marcas:
        for _ in proceso.stdout:
            marcas.append(time.perf_counter())
    error = proceso.stderr.read()
    _, estado, uso = os.wait4(proceso.pid, 0)
    segundos = time.perf_counter() - inicio
    if os.waitstatus_to_exitcode(estado) != 0:
        ultima = error.decode(errors="replace").strip().splitlines()[-1:] or ["sin mensaje"]
        raise Fallo(f"falló {os.path.basename(orden[0])}: {ultima[0]}")
    kib = int(open(pico.name).read().split()[-1])
    return Medida(segundos, uso.ru_utime + uso.ru_stime, kib / 1024.0, marcas)


def carpeta_vacia(ruta):
    shutil.rmtree(ruta, ignore_errors=True)
    os.makedirs(ruta)
    return ruta


def ejecutar_limpio(orden, entorno, salida, con_marcas=False):
    """A run on an empty output folder with the disks flushed, so that the flush it makes is
    its own."""
    carpeta_vacia(salida)
    os.sync()
    return ejecutar(orden, entorno, con_marcas)


def medir(pruebas, salida, repeticiones=REPETICIONES, preparar=carpeta_vacia):
    """pruebas: name -> (command, environment). Returns name -> one Medida a round. Before every
    run preparar(salida) sets the output folder up (empty, by default) and the disks are
    flushed."""
    medidas = {nombre: [] for nombre in pruebas}
    nombres = list(pruebas)
    for ronda in range(repeticiones):
        giro = ronda % len(nombres)
        for nombre in nombres[giro:] + nombres[:giro]:
            orden, entorno = pruebas[nombre]
            preparar(salida)
            os.sync()
            medidas[nombre].append(ejecutar(orden, entorno))
    return medidas


def razones(medidas, de, entre):
    """The ratio of the times of de and entre, round by round."""
    return [a.segundos / b.segundos for a, b in zip(medidas[de], medidas[entre])]


def mediana(valores):
    return statistics.median(valores)


def rango(valores):
    """median [lowest–highest]"""
    return f"{mediana(valores):.2f} [{min(valores):.2f}–{max(valores):.2f}]"


def pico(medidas):
    return max(m.mib for m in medidas)


def carga():
    return "carga media {:.2f} {:.2f} {:.2f} (1, 5, 15 min)".format(*os.getloadavg())


def tam(bytes_):
    return f"{bytes_ // MIB} MiB" if bytes_ >= MIB else f"{bytes_ // KIB} KiB"


def cifras(medidas):
    """The median round's time and CPU, and the highest peak."""
    return (f"{mediana([m.segundos for m in medidas]):.2f} s "
            f"(CPU {mediana([m.cpu for m in medidas]):.2f} s), {pico(medidas):.0f} MiB")


def fila(caso, medida, tolvenir, referencia, razon, objetivo="—"):
    print(f"| {caso} | {medida} | {tolvenir} | {referencia} | {razon} | {objetivo} |", flush=True)


def como_maximo(razon, limite, unidad=""):
    return f"≤ {limite}{unidad}: {'cumple' if razon <= limite else 'no cumple'}"


def como_minimo(razon, limite):
    return f"≥ {limite}: {'cumple' if razon >= limite else 'no cumple'}"


def ejecutar_caso(fallos, titulo, cuerpo):
    """A case that fails (a tool missing, an engine's error) is reported and the run goes on."""
    try:
        cuerpo(titulo)
    except (Fallo, subprocess.CalledProcessError) as e:
        fallos.append(titulo)
        fila(titulo, "—", str(e), "—", "—")


def encabezado():
    print(f"Máquina: {os.cpu_count()} núcleos, "
          f"{os.sysconf('SC_PAGE_SIZE') * os.sysconf('SC_PHYS_PAGES') >> 30} GiB; "
          f"{'reducido (--rapido)' if RAPIDO else 'completo'}; {REPETICIONES} rondas intercaladas por "
          "medida; razón: mediana de las rondas [mínima–máxima]; tiempos: los de la ronda mediana. "
          f"Al empezar: {carga()}.\n", flush=True)
    print("| Caso | Medida | tolvenir-tarea | Referencia | Razón | Objetivo |")
    print("|---|---|---|---|---|---|", flush=True)


def pie():
    print(f"\nAl terminar: {carga()}.\n", flush=True)


def sqlite(db, sql):
    subprocess.run(["sqlite3", db], input=sql.encode(), check=True)


def tabla_sqlite(db, tabla, n, tamano):
    sqlite(db, f"DROP TABLE IF EXISTS {tabla}; "
               f"CREATE TABLE {tabla}(id INTEGER PRIMARY KEY, nombre TEXT, documento BLOB);"
               f"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<{n}) "
               f"INSERT INTO {tabla} SELECT x, 'doc'||x||'.bin', randomblob({tamano}) FROM c;")


def perfil_tarea(carpeta, dsn, destino, sql, usuario="", contrasena="", asignacion=None):
    """A folder with the window's files, as tolvenir would have left them. asignacion, when
    given (code -> folder), turns separation on: slices of 2 characters from the 4th, each
    document copied into its code's folder."""
    os.makedirs(carpeta, exist_ok=True)
    ini = (
        "[Extraer documentos]\r\nCampo LOB=documento\r\nNombre campo LOB=%s\r\n"
        "Reemplazar ficheros=1\r\nSeparar documentos=%d\r\n"
        "Posici\xf3n inicial=4\r\nN\xba caracteres=2\r\n"
        "[BD]\r\nCampo nombre documento=nombre\r\n"
        "[Base datos]\r\nUsuario=%s\r\nContrase\xf1a=%s\r\nNombre ODBC=%s\r\n"
        "Nombre Base Datos=bench\r\n" % (destino, 1 if asignacion else 0, usuario, contrasena, dsn)
    )
    with open(os.path.join(carpeta, "tolvenir.INI"), "wb") as f:
        f.write(ini.encode("cp1252"))
    with open(os.path.join(carpeta, "sql.txt"), "wb") as f:
        f.write(sql.encode("cp1252"))
    with open(os.path.join(carpeta, "asignacion.txt"), "wb") as f:
        f.write("".join(f"{codigo}={c}\r\n" for codigo, c in (asignacion or {}).items()).encode("cp1252"))
    return carpeta


def decimos(marcas):
    """The time of the last tenth of marcas against the first tenth."""
    decimo = len(marcas) // 10
    return (marcas[-1] - marcas[-1 - decimo]) / (marcas[decimo] - marcas[0])


def contar_llamadas(orden, entorno, traza, salida):
    """System calls of one run into an empty folder, by name (strace -f -c)."""
    carpeta_vacia(salida)
    subprocess.run(["strace", "-f", "-c", "-o", traza] + orden, env=entorno, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cuentas = collections.Counter()
    for linea in open(traza):
        partes = linea.split()
        if len(partes) >= 5 and partes[0][0].isdigit() and partes[-1] != "total":
            cuentas[partes[-1]] += int(partes[3])
    return cuentas


def llamadas_por_documento(orden_n, orden_2n, entorno, traza, salida):
    """(calls per document, the calls of a document by name)."""
    una = contar_llamadas(orden_n, entorno, traza, salida)
    dos = contar_llamadas(orden_2n, entorno, traza, salida)
    por_nombre = {k: (dos[k] - una[k]) / N_LLAMADAS for k in dos}
    por_nombre = {k: v for k, v in por_nombre.items() if v >= 0.05}
    total = sum(por_nombre.values())
    detalle = ", ".join(f"{k} {v:.3g}" for k, v in sorted(por_nombre.items(), key=lambda kv: -kv[1]))
    return total, detalle


def main():
    tmp = tempfile.mkdtemp(prefix="tolvenir-bench.")
    os.chmod(tmp, 0o755)
    pg = os.path.join(tmp, "pg")
    fallos = []
    try:
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "odbc-drivers.sh"), os.path.join(tmp, "odbc")], check=True)
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "postgres-pruebas.sh"), "iniciar", pg], check=True)
        pgenv = dict(l.split(" ", 1)[1].strip().split("=", 1) for l in open(os.path.join(pg, "pg.env")))
        db = os.path.join(tmp, "docs.sqlite")
        with open(os.path.join(tmp, "odbc", "odbc.ini"), "w") as f:
            f.write(f"[bench_sqlite]\nDriver=SQLite3\nDatabase={db}\n\n"
                    f"[bench_pg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                    f"Port={pgenv['TOLVENIR_PG_PUERTO']}\nDatabase={pgenv['TOLVENIR_PG_BASE']}\n")
        entorno = dict(os.environ, ODBCSYSINI=os.path.join(tmp, "odbc"),
                       ODBCINI=os.path.join(tmp, "odbc", "odbc.ini"), LC_ALL="C.UTF-8",
                       HOME=tmp, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        pgentorno = dict(entorno, PGHOST="127.0.0.1", PGPORT=pgenv["TOLVENIR_PG_PUERTO"],
                         PGDATABASE=pgenv["TOLVENIR_PG_BASE"], PGUSER=pgenv["TOLVENIR_PG_USUARIO"],
                         PGPASSWORD=pgenv["TOLVENIR_PG_CONTRASENA"])
        salida = os.path.join(tmp, "salida")
        perfiles = itertools.count()

        def tarea(sql, dsn="bench_sqlite", usuario="", contrasena="", programa=TAREA, asignacion=None):
            perfil = os.path.join(tmp, f"perfil{next(perfiles)}")
            perfil_tarea(perfil, dsn, salida, sql, usuario, contrasena, asignacion)
            return [programa, "--carpeta", perfil]

        def trozos_sync(sql):
            """A C program on the SQLite API writing each document in 64 KiB pieces, + sync."""
            return ["bash", "-c", '"$0" "$1" "$2" "$3" && sync', TROZOS, db, salida, sql]

        def writefile_sync(sql_origen):
            return ["bash", "-c", 'sqlite3 "$0" "$1" && sync', db,
                    f"SELECT writefile('{salida}/'||nombre, documento) FROM ({sql_origen})"]

        def motor_odbc(caso, r):
            fila(caso, "motor ODBC (`bench_tarea_odbc`): su tiempo / el del motor propio",
                 cifras(r["propio"]), cifras(r["odbc"]), rango(razones(r, "odbc", "propio")))

        def coste_manifiesto(orden, entorno_orden):
            """The same run with --manifiesto (a row and a SHA-256 for every document) and
            without it, the baseline. The manifest goes into the output folder, emptied before
            every run like the documents."""
            def cuerpo(titulo):
                con = orden + ["--manifiesto", os.path.join(salida, "manifiesto.csv")]
                r = medir({"sin": (orden, entorno_orden), "con": (con, entorno_orden)}, salida,
                          REPETICIONES_MANIFIESTO)
                razon = razones(r, "con", "sin")
                fila(titulo, "`--manifiesto`: tiempo / el de la misma ejecución sin él "
                             f"({REPETICIONES_MANIFIESTO} rondas)",
                     cifras(r["con"]), cifras(r["sin"]), rango(razon), como_maximo(mediana(razon), 1.1))
            return cuerpo

        def caso(titulo, cuerpo):
            ejecutar_caso(fallos, titulo, cuerpo)

        encabezado()

        # The idle size: a run over one tiny record, on each native engine; memory is counted
        # above it. Its time is the start-up against the baseline's.
        reposos = {}

        def reposo(motor, propio, referencia, nombre_referencia):
            def cuerpo(titulo):
                r = medir({"propio": propio, "referencia": referencia}, salida)
                reposos[motor] = r["propio"]
                fila(titulo, f"arranque y tamaño en reposo: su tiempo / el de {nombre_referencia}",
                     cifras(r["propio"]), cifras(r["referencia"]), rango(razones(r, "propio", "referencia")))
            caso(f"{motor}, un registro diminuto", cuerpo)

        def en_reposo(motor):
            if motor not in reposos:
                raise Fallo(f"sin el tamaño en reposo de {motor}")
            return reposos[motor]

        tabla_sqlite(db, "reposo", 1, 16)
        sql_reposo = "SELECT nombre, documento FROM reposo"
        reposo("SQLite", (tarea(sql_reposo), entorno), (writefile_sync(sql_reposo), entorno),
               "`writefile()` + `sync`")

        def medir_sqlite(sql):
            """Both engines and the writefile() + sync baseline on the same query."""
            return medir({"propio": (tarea(sql), entorno), "odbc": (tarea(sql, programa=TAREA_ODBC), entorno),
                          "writefile": (writefile_sync(sql), entorno)}, salida)

        def caso_sqlite(n, tamano):
            def cuerpo(titulo):
                tabla_sqlite(db, "docs", n, tamano)
                sql = "SELECT nombre, documento FROM docs"
                r = medir_sqlite(sql)
                razon = razones(r, "propio", "writefile")
                fila(titulo, "tiempo / `sqlite3` `writefile()` + `sync`", cifras(r["propio"]),
                     cifras(r["writefile"]), rango(razon), como_maximo(mediana(razon), 1.25))
                if tamano >= MIB:
                    # One 4 MiB write() is slow on this kernel: writefile() alone would flatter us.
                    t = medir({"propio": (tarea(sql), entorno), "trozos": (trozos_sync(sql), entorno)}, salida)
                    razon = razones(t, "propio", "trozos")
                    fila(titulo, "tiempo / programa C (API de SQLite, `write()` de 64 KiB) + `sync`",
                         cifras(t["propio"]), cifras(t["trozos"]), rango(razon), como_maximo(mediana(razon), 1.25))
                motor_odbc(titulo, r)
                if tamano == T_MANIFIESTO:
                    caso(titulo, coste_manifiesto(tarea(sql), entorno))
            caso(f"SQLite {n:,} × {tam(tamano)}", cuerpo)

        for n, tamano in CASOS_SQLITE:
            caso_sqlite(n, tamano)

        def reemplazo(titulo):
            """Every document over a file of the same name an earlier run left (on disk, with
            other contents), against the least a safe replace takes: freeing the old blocks is
            the cost of both."""
            tabla_sqlite(db, "docs", N_REEMPLAZO, T_REEMPLAZO)
            sql = "SELECT nombre, documento FROM docs"

            def anteriores(carpeta):
                carpeta_vacia(carpeta)
                relleno = os.urandom(T_REEMPLAZO)
                for x in range(1, N_REEMPLAZO + 1):
                    with open(os.path.join(carpeta, f"doc{x}.bin"), "wb") as f:
                        f.write(relleno)

            r = medir({"propio": (tarea(sql), entorno), "script": ([REEMPLAZAR, db, sql, salida], entorno)},
                      salida, preparar=anteriores)
            razon = razones(r, "propio", "script")
            fila(titulo, "tiempo / script de reemplazo seguro mínimo (temporal al lado + `rename`, + `sync`)",
                 cifras(r["propio"]), cifras(r["script"]), rango(razon), como_maximo(mediana(razon), 1.1))
        caso(f"SQLite {N_REEMPLAZO:,} × {tam(T_REEMPLAZO)}, sobre ficheros anteriores", reemplazo)

        def enorme(titulo):
            tabla_sqlite(db, "docs", 1, T_ENORME)
            sql = "SELECT nombre, documento FROM docs"
            r = medir_sqlite(sql)
            quieto = pico(en_reposo("SQLite"))
            sobre = pico(r["propio"]) - quieto
            razon = sobre * MIB / T_ENORME
            fila(titulo, f"memoria: pico {pico(r['propio']):.0f} MiB − reposo {quieto:.0f} MiB; "
                         "razón: sobre el reposo / documento",
                 f"{sobre:.0f} MiB sobre el reposo", f"documento {tam(T_ENORME)}", f"{razon:.2f}",
                 f"{como_maximo(sobre, 64, ' MiB')} (leído por partes); "
                 f"{como_maximo(razon, 1.1)} (el motor guarda el valor una vez)")
            fila(titulo, "tiempo / `sqlite3` `writefile()` + `sync`", cifras(r["propio"]),
                 cifras(r["writefile"]), rango(razones(r, "propio", "writefile")))
            motor_odbc(titulo, r)
        caso(f"SQLite 1 × {tam(T_ENORME)}", enorme)

        def diminutos(titulo):
            tabla_sqlite(db, "docs", N_DIMINUTOS, T_DIMINUTO)
            sql = "SELECT nombre, documento FROM docs"
            r = medir_sqlite(sql)
            razon = razones(r, "propio", "writefile")
            fila(titulo, "tiempo / `sqlite3` `writefile()` + `sync`", cifras(r["propio"]),
                 cifras(r["writefile"]), rango(razon), como_maximo(mediana(razon), 1.2))
            # One more run of each, its lines read as they come (which the timed runs do not pay
            # for). tolvenir-tarea logs two lines a record (its write line and its copy line),
            # sqlite3 one; the folder growing costs both alike.
            propio = decimos(ejecutar_limpio(tarea(sql), entorno, salida, True).marcas[1::2])
            referencia = decimos(ejecutar_limpio(writefile_sync(sql), entorno, salida, True).marcas)
            fila(titulo, "coste por registro: último décimo / primer décimo", f"{propio:.2f}",
                 f"`writefile()` {referencia:.2f}", f"{propio:.2f}", "≈ 1 (plano)")
            traza = os.path.join(tmp, "strace.txt")
            uno = f"SELECT nombre, documento FROM docs WHERE id <= {N_LLAMADAS}"
            dos = f"SELECT nombre, documento FROM docs WHERE id <= {2 * N_LLAMADAS}"
            propias = llamadas_por_documento(tarea(uno), tarea(dos), entorno, traza, salida)
            referencia = llamadas_por_documento(
                ["sqlite3", db, f"SELECT writefile('{salida}/'||nombre, documento) FROM ({uno})"],
                ["sqlite3", db, f"SELECT writefile('{salida}/'||nombre, documento) FROM ({dos})"],
                entorno, traza, salida)
            fila(titulo, "llamadas al sistema por documento (`strace -c`)",
                 f"{propias[0]:.1f}: {propias[1]}", f"`writefile()` {referencia[0]:.1f}: {referencia[1]}",
                 f"{propias[0] / referencia[0]:.2f}")
            motor_odbc(titulo, r)
        caso(f"SQLite {N_DIMINUTOS:,} × {tam(T_DIMINUTO)}", diminutos)

        def con_copias(titulo):
            """The same documents separated into slice folders (2 characters from the 4th:
            about 100 of them) and copied into a folder assigned to each slice, against the
            plain run (which writes half as many files) and writefile()."""
            tabla_sqlite(db, "docs", N_DIMINUTOS, T_DIMINUTO)
            sql = "SELECT nombre, documento FROM docs"
            codigos = sorted({f"doc{x}.bin"[3:5] for x in range(1, N_DIMINUTOS + 1)})
            asignacion = {c: os.path.join(salida, "copia_" + c.replace(".", "_")) for c in codigos}
            r = medir({"plano": (tarea(sql), entorno), "copias": (tarea(sql, asignacion=asignacion), entorno),
                       "writefile": (writefile_sync(sql), entorno)}, salida)
            razon = razones(r, "copias", "plano")
            fila(titulo, "porciones + copias: tiempo / el de la ejecución sin ellas", cifras(r["copias"]),
                 cifras(r["plano"]), rango(razon), como_maximo(mediana(razon), 1.3))
            fila(titulo, "porciones + copias: tiempo / `sqlite3` `writefile()` + `sync` (un fichero por documento)",
                 cifras(r["copias"]), cifras(r["writefile"]), rango(razones(r, "copias", "writefile")))
            traza = os.path.join(tmp, "strace.txt")
            uno = f"SELECT nombre, documento FROM docs WHERE id <= {N_LLAMADAS}"
            dos = f"SELECT nombre, documento FROM docs WHERE id <= {2 * N_LLAMADAS}"
            copias = llamadas_por_documento(tarea(uno, asignacion=asignacion), tarea(dos, asignacion=asignacion),
                                            entorno, traza, salida)
            plano = llamadas_por_documento(tarea(uno), tarea(dos), entorno, traza, salida)
            fila(titulo, "porciones + copias: llamadas al sistema por documento (`strace -c`)",
                 f"{copias[0]:.1f}: {copias[1]}", f"sin ellas {plano[0]:.1f}: {plano[1]}",
                 f"{copias[0] / plano[0]:.2f}")
        caso(f"SQLite {N_DIMINUTOS:,} × {tam(T_DIMINUTO)}, porciones y copias", con_copias)

        # PostgreSQL: documents stored uncompressed, like the SQLite ones.
        def psql(sql):
            subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", "-c", "SET client_min_messages = warning; " + sql],
                           env=pgentorno, check=True, stdout=subprocess.DEVNULL)

        def tabla_pg(tabla, n, tamano):
            psql(f"DROP TABLE IF EXISTS {tabla}; CREATE TABLE {tabla}(id int, nombre text, documento bytea); "
                 f"ALTER TABLE {tabla} ALTER COLUMN documento SET STORAGE EXTERNAL; "
                 f"INSERT INTO {tabla} SELECT x, 'doc'||x||'.bin', "
                 f"(SELECT string_agg(gen_random_bytes(1024), ''::bytea) "
                 f"FROM generate_series(1, {tamano // KIB}) g WHERE x > 0) "
                 f"FROM generate_series(1, {n}) x")

        def copia_sync(tabla):
            return ["bash", "-c", 'psql -c "$0" > "$1" && sync',
                    f"COPY (SELECT documento FROM {tabla}) TO STDOUT (FORMAT binary)",
                    os.path.join(salida, "copia.bin")]

        psql("CREATE EXTENSION IF NOT EXISTS pgcrypto")
        tabla_pg("reposo", 1, KIB)
        credenciales = ("bench_pg", pgenv["TOLVENIR_PG_USUARIO"], pgenv["TOLVENIR_PG_CONTRASENA"])
        reposo("PostgreSQL", (tarea(sql_reposo, *credenciales), entorno), (copia_sync("reposo"), pgentorno),
               "`psql` `COPY` + `sync`")

        def caso_pg(n, tamano):
            def cuerpo(titulo):
                tabla_pg("docs", n, tamano)
                sql = "SELECT nombre, documento FROM docs"
                script = ["bash", "-c", '"$0" "$1" "$2" && sync', PSYCOPG2, sql, salida]
                r = medir({"propio": (tarea(sql, *credenciales), entorno),
                           "odbc": (tarea(sql, *credenciales, programa=TAREA_ODBC), entorno),
                           "copy": (copia_sync("docs"), pgentorno), "psycopg2": (script, pgentorno)}, salida)
                propio = r["propio"]
                razon = razones(r, "propio", "copy")
                fila(titulo, "tiempo / `psql` `COPY … TO STDOUT (FORMAT binary)` a un fichero + `sync`",
                     cifras(propio), cifras(r["copy"]), rango(razon), como_maximo(mediana(razon), 1.25))
                razon = razones(r, "psycopg2", "propio")
                fila(titulo, "script psycopg2 (un fichero por documento) + `sync`: su tiempo / el de tolvenir-tarea",
                     cifras(propio), cifras(r["psycopg2"]), rango(razon), como_minimo(mediana(razon), 1.5))
                quieto = pico(en_reposo("PostgreSQL"))
                sobre = pico(propio) - quieto
                razon = sobre * MIB / tamano
                fila(titulo, f"memoria: pico {pico(propio):.0f} MiB − reposo {quieto:.0f} MiB; "
                             "razón: sobre el reposo / documento mayor "
                             f"(el pico entero: {pico(propio) * MIB / tamano:.1f})",
                     f"{sobre:.1f} MiB sobre el reposo", f"documento {tam(tamano)}", f"{razon:.2f}",
                     como_maximo(razon, 2.3 if tamano >= MIB else 3))
                motor_odbc(titulo, r)
                if tamano == T_MANIFIESTO:
                    caso(titulo, coste_manifiesto(tarea(sql, *credenciales), entorno))
            caso(f"PostgreSQL {n:,} × {tam(tamano)}", cuerpo)

        for n, tamano in CASOS_PG:
            caso_pg(n, tamano)

        # The grid: a 1,000,000-row result shown as fast as a 10-row one (SQLite and PostgreSQL).
        try:
            subprocess.run([os.path.join(BUILD, "bin", "bench_grid")], env=dict(entorno, **pgenv), check=True)
        except subprocess.CalledProcessError:
            fallos.append("bench_grid")
        pie()
    finally:
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "postgres-pruebas.sh"), "detener", pg])
        shutil.rmtree(tmp, ignore_errors=True)
    if fallos:
        raise SystemExit("\nFallaron: " + ", ".join(fallos))


if __name__ == "__main__":
    main()
