#!/usr/bin/python3
"""tolvenir-tarea writing to an exFAT drive through FUSE (a USB drive as Linux mounts it)
against cp of the same files to the same drive, both ending with the drive flushed.

Prints one Markdown table of ratios measured in the same run, in interleaved rounds (the
median of the rounds' ratios, with the lowest and highest), and the load average at its start
and end: new documents (each through a hidden file and a checked rename, the drive having no
O_TMPFILE, RENAME_NOREPLACE nor links) and the same documents replaced (rename over the old
file). Needs root (a loop device).
Usage: exfat.py BUILD_DIR [--rapido]
"""
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from comparar import (KIB, MIB, RAIZ, REPETICIONES, TAREA, RAPIDO, carga, carpeta_vacia, como_maximo,  # noqa: E402
                      mediana, medir, perfil_tarea, rango, razones)

CASOS = [(300, 64 * KIB), (2000, KIB)] if RAPIDO else [(2000, 64 * KIB), (10000, KIB)]
# New documents against cp: the drive's own pace, a hidden file and a rename each aside.
OBJETIVOS = {64 * KIB: 1.1, KIB: 1.3}


def main():
    tmp = tempfile.mkdtemp(prefix="tolvenir-bench-exfat.")
    os.chmod(tmp, 0o755)
    imagen, montaje = os.path.join(tmp, "exfat.img"), os.path.join(tmp, "exfat")
    lazo = None
    try:
        with open(imagen, "wb") as f:
            f.truncate(2048 * MIB)
        subprocess.run(["mkfs.exfat", imagen], check=True, stdout=subprocess.DEVNULL)
        lazo = subprocess.run(["losetup", "-f", "--show", imagen], check=True,
                              capture_output=True, text=True).stdout.strip()
        os.makedirs(montaje)
        subprocess.run(["mount.exfat-fuse", lazo, montaje], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["bash", os.path.join(RAIZ, "scripts", "odbc-drivers.sh"), os.path.join(tmp, "odbc")],
                       check=True)
        db = os.path.join(tmp, "docs.sqlite")
        with open(os.path.join(tmp, "odbc", "odbc.ini"), "w") as f:
            f.write(f"[bench_sqlite]\nDriver=SQLite3\nDatabase={db}\n")
        entorno = dict(os.environ, ODBCSYSINI=os.path.join(tmp, "odbc"),
                       ODBCINI=os.path.join(tmp, "odbc", "odbc.ini"), LC_ALL="C.UTF-8",
                       HOME=tmp, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        print(f"exFAT a través de FUSE ({'reducido (--rapido)' if RAPIDO else 'completo'}; "
              f"{REPETICIONES} rondas intercaladas; razón: mediana de las rondas [mínima–máxima]; "
              f"tiempos: medianas; cada ejecución termina con la unidad en disco). Al empezar: {carga()}.\n")
        print("| caso | tolvenir-tarea | cp + sync -f | razón | objetivo |")
        print("|---|---|---|---|---|")
        for n, tamano in CASOS:
            tabla = f"t{tamano}"
            origen = carpeta_vacia(os.path.join(tmp, f"origen{tamano}"))
            con = sqlite3.connect(db)
            con.execute(f"CREATE TABLE {tabla}(id INTEGER PRIMARY KEY, nombre TEXT, documento BLOB)")
            for i in range(n):
                datos = os.urandom(tamano)
                con.execute(f"INSERT INTO {tabla} VALUES (?, ?, ?)", (i, f"doc{i}.bin", datos))
                with open(os.path.join(origen, f"doc{i}.bin"), "wb") as f:
                    f.write(datos)
            con.commit()
            con.close()
            destino = os.path.join(montaje, "destino")
            perfil = perfil_tarea(os.path.join(tmp, f"perfil{tamano}"), "bench_sqlite", destino,
                                  f"SELECT nombre, documento FROM {tabla} ORDER BY id")
            tarea = [TAREA, "--carpeta", perfil]
            copia = ["sh", "-c", f'cp -r "$0"/. "$1"/ && sync -f "$1"', origen, destino]
            llenar = lambda d: (carpeta_vacia(d), subprocess.run(copia, check=True))  # noqa: E731
            for titulo, antes in (("nuevos", carpeta_vacia), ("reemplazados", llenar)):
                r = medir({"tarea": (tarea, entorno), "cp": (copia, entorno)}, destino, preparar=antes)
                razon = razones(r, "tarea", "cp")
                t = mediana([m.segundos for m in r["tarea"]])
                c = mediana([m.segundos for m in r["cp"]])
                objetivo = como_maximo(mediana(razon), OBJETIVOS[tamano]) if titulo == "nuevos" else "—"
                etiqueta = f"{n} × {tamano // KIB} KiB, {titulo}"
                print(f"| {etiqueta} | {t:.2f} s | {c:.2f} s | {rango(razon)} | {objetivo} |", flush=True)
        print(f"\nAl terminar: {carga()}.")
    finally:
        if lazo:
            subprocess.run(["umount", montaje], check=False)
            subprocess.run(["losetup", "-d", lazo], check=False)
        subprocess.run(["rm", "-rf", tmp], check=False)


if __name__ == "__main__":
    main()
