"""muestra.py FICHERO.db

Writes the sample SQLite database: a table "documentos" of a few hundred records holding
PDF, PNG and text documents of several sizes, some NULL and some empty, and two large ones.
The same records at every run; the file appears whole or not at all."""
import os, random, sqlite3, struct, sys, zlib

destino = sys.argv[1]
rnd = random.Random(20240611)

def png(ancho, alto, ruido):
    filas = bytearray()
    for y in range(alto):
        filas.append(0)
        for x in range(ancho):
            if ruido:
                filas += bytes((rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
            else:
                filas += bytes(((x * 255) // max(ancho - 1, 1), (y * 255) // max(alto - 1, 1), 128))
    def trozo(tipo, datos):
        return (struct.pack(">I", len(datos)) + tipo + datos
                + struct.pack(">I", zlib.crc32(tipo + datos) & 0xffffffff))
    return (b"\x89PNG\r\n\x1a\n"
            + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0))
            + trozo(b"IDAT", zlib.compress(bytes(filas), 9))
            + trozo(b"IEND", b""))

def pdf(titulo, paginas):
    objetos = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    hijos = []
    for n in range(paginas):
        texto = ("%s - pagina %d de %d" % (titulo, n + 1, paginas)).encode("latin-1", "replace")
        texto = texto.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
        lineas = b"".join(b"BT /F1 11 Tf 50 %d Td (%s) Tj ET\n" % (760 - 14 * k, texto)
                          for k in range(50))
        objetos.append(b"<< /Length %d >>\nstream\n%sendstream" % (len(lineas), lineas))
        contenido = len(objetos)
        objetos.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % contenido)
        hijos.append(len(objetos))
    objetos[1] = (b"<< /Type /Pages /Kids [%s] /Count %d >>"
                  % (b" ".join(b"%d 0 R" % h for h in hijos), paginas))
    salida = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    posiciones = []
    for i, cuerpo in enumerate(objetos, 1):
        posiciones.append(len(salida))
        salida += b"%d 0 obj\n%s\nendobj\n" % (i, cuerpo)
    xref = len(salida)
    salida += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objetos) + 1)
    for p in posiciones:
        salida += b"%010d 00000 n \n" % p
    salida += (b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
               % (len(objetos) + 1, xref))
    return bytes(salida)

def texto(numero, lineas):
    frases = ["Expediente número %d: revisión de la documentación técnica." % numero,
              "Año de emisión, señal de conformidad y firma del interesado.",
              "Ñandú, pingüino, acción, corazón: caracteres que no son ASCII.",
              "Importe total: 1.234,56 €; IVA incluido."]
    return ("\r\n".join(frases[k % len(frases)] for k in range(lineas)) + "\r\n").encode("utf-8")

carpetas = ["", "", "informes\\2023\\", "informes\\2024\\", "C:\\escaneos\\", "fotos/viajes/",
            "D:expedientes\\", "contratos\\año 2022\\"]
nombres = ["informe", "acta", "fotografía", "presupuesto", "solicitud", "reseña", "niño", "canción"]

registros = []
for i in range(1, 321):
    clase = i % 3
    if clase == 0:
        tipo, ext = "PDF", ".pdf"
        doc = pdf("Documento %d" % i, 1 + (i * 7) % 12)
    elif clase == 1:
        tipo, ext = "PNG", ".png"
        lado = 8 + (i * 13) % 90
        doc = png(lado, lado, i % 4 == 1)
    else:
        tipo, ext = "TXT", ".txt"
        doc = texto(i, 1 + (i * 37) % 400)
    if i % 23 == 0:
        doc = None
    elif i % 29 == 0:
        doc = b""
    nombre = "%s%s_%03d%s" % (carpetas[i % len(carpetas)], nombres[(i // 3) % len(nombres)], i, ext)
    registros.append((i, nombre, tipo, None if doc is None else len(doc), doc))

# A few large documents that span many reading chunks.
for i, nombre, tipo, doc in [(321, "grandes\\imagen_grande.png", "PNG", png(700, 700, True)),
                             (322, "grandes\\manual_técnico.pdf", "PDF", pdf("Manual técnico", 900))]:
    registros.append((i, nombre, tipo, len(doc), doc))

temporal = destino + ".nueva"
if os.path.exists(temporal):
    os.remove(temporal)
bd = sqlite3.connect(temporal)
bd.execute("CREATE TABLE documentos (id INTEGER PRIMARY KEY, nombre VARCHAR(255), "
           "tipo VARCHAR(10), tamano INTEGER, documento BLOB)")
bd.executemany("INSERT INTO documentos VALUES (?, ?, ?, ?, ?)", registros)
bd.commit()
bd.close()
os.replace(temporal, destino)
