// tolvenir-tarea --manifiesto and --simular as a process: the manifest's sums against the
// documents put into the database here, its rows and the summary against what the run did,
// --verificar on the files the run left, and a dry run that leaves every file as it was and
// foretells the real run line by line.

#include "entornoTarea.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// One row to store and, later, what its file must hold. An empty QByteArray and none are different
// cases: the first is stored as a value of zero length, is extracted and has a sum; the second is
// stored as NULL and leaves no file.
struct Documento {
    QString nombre;
    std::optional<QByteArray> bytes;  // none: NULL
};

// Column order here must match the order in which manifiesto() hands its fields to fila(). With no
// rows after it, this line is also a whole manifest, which usoIncorrecto() relies on.
const QByteArray cabecera = "registro,nombre,ruta,resultado,bytes,sha256,copia,resultado_copia\r\n";

// The seed fixes the content, so a failure can be repeated with the same bytes. The array may
// start uninitialized because the loop overwrites every byte.
QByteArray bytesAlAzar(qsizetype tamano, quint32 semilla)
{
    QRandomGenerator generador(semilla);
    QByteArray bytes(tamano, Qt::Uninitialized);
    // The generator gives 32 bits a call; the cast keeps the low 8, so the bytes cover the whole
    // range, zeros and line ends included.
    for (char &b : bytes)
        b = char(generador.generate());
    return bytes;
}

// Lower-case hexadecimal, 64 characters. The manifest and the DISTINTO lines are compared with it
// as text, so the case of the letters matters.
QString suma(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A CSV row as RFC 4180 has it, written here rather than taken from the program.
QByteArray fila(const QStringList &campos)
{
    // Only a field with a comma, a quote or a line break is quoted, and quotes inside it are
    // doubled: AB "x".pdf becomes "AB ""x"".pdf". An empty field stays empty between its commas. A
    // name that needs quotes makes the paths ending in it need them too.
    QStringList citados;
    for (const QString &campo : campos) {
        const bool comillas = campo.contains(',') || campo.contains('"') || campo.contains('\r')
                              || campo.contains('\n');
        citados << (comillas ? '"' + QString(campo).replace("\"", "\"\"") + '"' : campo);
    }
    return citados.join(',').toUtf8() + "\r\n";
}

// The same rows in SQLite (docs.db) and, when there is a server, in PostgreSQL.
void crearTabla(EntornoTarea &e, const QString &tabla, const QList<Documento> &documentos)
{
    // No DROP for SQLite, while PostgreSQL has one because its server may still hold the table
    // from an earlier run. Both tables of this test go into the same docs.db, one call after the
    // other.
    QString sqlite = "CREATE TABLE " + tabla + " (id INTEGER, nombre TEXT, doc BLOB);\n";
    QString postgres = "DROP TABLE IF EXISTS " + tabla + ";\nCREATE TABLE " + tabla
                       + " (id integer, nombre text, doc bytea);\n";
    // Ids count from 1 in list order. The profiles' query sorts by id, so element i is record i +
    // 1 in the manifest and in the summaries.
    for (qsizetype i = 0; i < documentos.size(); ++i) {
        const Documento &d = documentos.at(i);
        const QString valores = QStringLiteral("INSERT INTO %1 VALUES (%2, '%3', ")
                                    .arg(tabla)
                                    .arg(i + 1)
                                    .arg(QString(d.nombre).replace("'", "''"));
        // Each database has its own binary literal: the bytes of "uno" are X'756e6f' for SQLite
        // and '\x756e6f' for PostgreSQL. An empty document gives X'' or '\x', not NULL; testing
        // the optional rather than the length of hex keeps the two apart.
        const QString hex = d.bytes ? QString::fromLatin1(d.bytes->toHex()) : QString();
        sqlite += valores + (d.bytes ? "X'" + hex + "'" : QStringLiteral("NULL")) + ");\n";
        postgres += valores + (d.bytes ? "'\\x" + hex + "'" : QStringLiteral("NULL")) + ");\n";
    }
    EntornoTarea::crearSqlite(e.ruta("docs.db"), sqlite);
    if (hayPostgres())
        EntornoTarea::crearPostgres(postgres);
}

// Every entry under carpeta, carpeta included, with what a write, a new entry or a removal
// would change: type and mode, inode, size, modification and change times, and the bytes.
QStringList instantanea(const QString &carpeta)
{
    // The iterator does not return the folder it starts from, so that one is added by hand; its
    // times change when an entry is made or removed directly in it. QDir::System is what makes
    // links to nowhere appear in the list. Links to folders are not descended into, so a link to
    // its own parent cannot make the walk endless.
    QStringList rutas{carpeta};
    QDirIterator i(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
    while (i.hasNext())
        rutas << i.next();
    // The iterator promises no order, and two snapshots are compared element by element.
    rutas.sort();
    QStringList estado;
    for (const QString &ruta : rutas) {
        // The access time is left out on purpose of the comparison: reading a file for its sum can
        // change it, and so the snapshot would disturb itself. Only regular files are read; for a
        // folder or another kind of entry the last field is empty.
        const struct stat d = estadoDe(ruta);
        estado << QStringLiteral("%1 %2 %3 %4 %5.%6 %7.%8 %9")
                      .arg(ruta)
                      .arg(d.st_mode, 0, 8)
                      .arg(d.st_ino)
                      .arg(d.st_size)
                      .arg(d.st_mtim.tv_sec)
                      .arg(d.st_mtim.tv_nsec)
                      .arg(d.st_ctim.tv_sec)
                      .arg(d.st_ctim.tv_nsec)
                      .arg(S_ISREG(d.st_mode) ? suma(leer(ruta)) : QString());
    }
    return estado;
}

// The mark is 11 characters long. A line without it comes back with a prefix that no real line
// has, so a missing mark shows up as a difference instead of passing unnoticed.
QString quitarMarca(const QString &linea)
{
    return linea.startsWith("SIMULADO - ") ? linea.mid(11) : "<sin marca> " + linea;
}

} // namespace

// The tables are filled once and only read afterwards. Each data row works in a folder and with a
// profile named after it, so no row sees the files of another. Expected lines and counts are
// worked out here, and the process is judged by its output, its exit status and the files it
// leaves.
class PruebaTareaManifiesto : public QObject {
    Q_OBJECT

    EntornoTarea e_;
    // manifiesto_docs: sizes about the reader's 64 KiB chunk, a NULL, names that need quotes,
    // a file already there, a copy already there, a code without a folder and, last, a record
    // that fails (a folder stands at its path).
    QList<Documento> documentos_;

    // asignacion holds lines of the form code=folder, each ended by CR LF, and the code is the
    // first two characters of the document's name. separar keeps its default, and the paths
    // expected in these tests have a subfolder for that code.
    QString perfil(const QString &nombre, const QString &dsn, const QString &destino,
                   const QByteArray &tabla, const QByteArray &asignacion, bool reemplazar = false)
    {
        Perfil p{nombre, dsn, destino};
        p.reemplazar = reemplazar;
        // Without ORDER BY the database could return the rows in any order, and the record
        // numbers, the repeated names and the order of the lines would no longer be predictable.
        p.sql = "SELECT nombre, doc FROM " + tabla + " ORDER BY id";
        p.asignacion = asignacion;
        // The key goes in as the single byte F1 for the ñ. Its literal is cut in two because a
        // hexadecimal escape takes every hex digit that follows, and the next letter, a, is one.
        if (dsn == QLatin1String("tarea_pg"))
            p.baseDatos = "Usuario=" + qgetenv("TOLVENIR_PG_USUARIO") + "\r\nContrase\xf1" "a="
                          + qgetenv("TOLVENIR_PG_CONTRASENA") + "\r\n";
        return e_.perfil(p);
    }

    Resultado ejecutar(const QStringList &argumentos)
    {
        Lanzamiento l;
        l.argumentos = argumentos;
        return e_.ejecutar(l);
    }

private slots:
    void initTestCase()
    {
        e_.preparar();
        // Positions matter: resultados in manifiesto() runs parallel to this list, and element 5
        // is the file changed there later. A new document also alters the totals of 13 records and
        // 25 lines. The large one is 48 chunks of 64 KiB and 5 bytes more.
        documentos_ = {{"AB0.pdf", QByteArray("")},
                       {"AB1.pdf", bytesAlAzar(1, 1)},
                       {"AB65535.pdf", bytesAlAzar(65535, 2)},
                       {"AB65536.pdf", bytesAlAzar(65536, 3)},
                       {"AB65537.pdf", bytesAlAzar(65537, 4)},
                       {"ABmucho.pdf", bytesAlAzar(3 * 1024 * 1024 + 5, 5)},
                       {"CDnulo.pdf", std::nullopt},
                       {"AB, \"año\" €.pdf", QByteArray("coma y comillas")},
                       {"AB \"x\".pdf", QByteArray("solo comillas")},
                       {"ABviejo.pdf", QByteArray("nuevo")},
                       {"ABcopia.pdf", QByteArray("copia")},
                       {"CD2.pdf", QByteArray("sin carpeta")},
                       {"ABcarpeta.pdf", QByteArray("carpeta")}};
        crearTabla(e_, "manifiesto_docs", documentos_);
        // AB1.pdf comes twice, as records 1 and 3, so the third record meets a file that is not on
        // disk before the run. CD has no assigned folder and appears once with a document and once
        // without.
        crearTabla(e_, "simulacion_docs",
                   {{"AB1.pdf", QByteArray("uno")},
                    {"CD2.pdf", QByteArray("dos")},
                    {"AB1.pdf", QByteArray("otra vez uno")},
                    {"ABviejo.pdf", QByteArray("nuevo")},
                    {"EF5.pdf", QByteArray("cinco")},
                    {"CD6.pdf", std::nullopt}});
    }

    void manifiesto_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<bool>("reemplazar");
        // simulacion() takes these same rows, so a row added here runs in both tests.
        QTest::newRow("sqlite") << "tarea_sqlite" << false;
        QTest::newRow("sqlite, replacing") << "tarea_sqlite" << true;
        QTest::newRow("postgresql") << "tarea_pg" << false;
        QTest::newRow("postgresql, replacing") << "tarea_pg" << true;
    }

    // Every record's row, with the sum of the bytes put into the database here; the files hold
    // those bytes, --verificar finds them so, and then finds a changed and a missing one.
    void manifiesto()
    {
        QFETCH(QString, dsn);
        QFETCH(bool, reemplazar);
        if (dsn == QLatin1String("tarea_pg"))
            OMITIR_SIN_POSTGRES();
        const QString nombre = QString("manifiesto_%1_%2").arg(dsn).arg(reemplazar);
        const QString caso = e_.ruta(nombre + "_caso");
        const QString destino = caso + "/destino";
        // The final slash lets a name be appended directly; the profile gets the folder without
        // it.
        const QString copias = caso + "/copias_ab/";
        const QString carpeta = perfil(nombre, dsn, destino, "manifiesto_docs",
                                       "AB=" + QFile::encodeName(copias).chopped(1) + "\r\n", reemplazar);
        // Run before each of the two extractions. Without the clean start, the second would find
        // the files of the first, and its records would come out as replaced or not replaced
        // instead of extracted.
        const auto prepararDestino = [&] {
            QDir(caso).removeRecursively();
            QDir().mkpath(destino + "/AB/ABcarpeta.pdf");
            QDir().mkpath(copias);
            escribir(destino + "/AB/ABviejo.pdf", "old");
            escribir(copias + "ABcopia.pdf", "ajeno");
        };
        // What each record of documentos_ comes to.
        const QList<std::pair<QString, QString>> resultados{
            {"extraido", "copiado"},
            {"extraido", "copiado"},
            {"extraido", "copiado"},
            {"extraido", "copiado"},
            {"extraido", "copiado"},
            {"extraido", "copiado"},
            {"sin_documento", "sin_carpeta"},
            {"extraido", "copiado"},
            {"extraido", "copiado"},
            {reemplazar ? "reemplazado" : "no_reemplazado", "copiado"},
            {"extraido", "fallido"},
            {"extraido", "sin_carpeta"},
            {"fallido", ""}};

        prepararDestino();
        // A run without a manifest, kept to show that asking for one changes none of the log
        // lines. Its status is 1 because the last record fails.
        const Resultado sinManifiesto = ejecutar({"--carpeta", carpeta});
        QCOMPARE(sinManifiesto.estado, 1);

        prepararDestino();
        const QString rutaManifiesto = e_.ruta(nombre + ".csv");
        // If the program wrote over this without truncating it, the x's left at the end would
        // break the exact comparison below.
        escribir(rutaManifiesto, QByteArray(100000, 'x'));  // an earlier, longer manifest
        const Resultado r = ejecutar({"--carpeta", carpeta, "--manifiesto", rutaManifiesto});
        QCOMPARE(r.estado, 1);
        QVERIFY2(r.errores.startsWith("Error: Cannot create file " + destino + "/AB/ABcarpeta.pdf"),
                 qPrintable(r.errores));
        // Twelve records give two lines each, one for the document and one for its copy; the
        // failed one gives a single line: 2 × 12 + 1 = 25.
        QCOMPARE(r.lineas.size(), 25);
        QCOMPARE(r.lineas, sinManifiesto.lineas);

        QByteArray esperado = cabecera;
        QMap<QString, qint64> cuentas;
        qint64 bytes = 0;
        // Files --verificar is to find: path and bytes.
        QList<std::pair<QString, QByteArray>> escritos;
        // Builds the expected manifest, the summary's counts and the list of files to verify in
        // one pass, from documentos_ and resultados alone, without looking at the program's
        // output.
        for (qsizetype i = 0; i < documentos_.size(); ++i) {
            const Documento &d = documentos_.at(i);
            const auto &[resultado, resultadoCopia] = resultados.at(i);
            const QString ruta = destino + "/" + d.nombre.left(2) + "/" + d.nombre;
            // Size and sum are filled in only for a document written in this run, which also keeps
            // the NULL record's empty optional from being dereferenced. The copy's path is given
            // even when the copy failed, but not when the code has no folder.
            const bool escrito = resultado == "extraido" || resultado == "reemplazado";
            const bool conCopia = resultadoCopia == "copiado" || resultadoCopia == "fallido";
            ++cuentas[resultado];
            // The prefix keeps a failed copy apart from a failed record, since both are called
            // fallido.
            ++cuentas["copia " + resultadoCopia];
            esperado += fila({QString::number(i + 1), d.nombre, ruta, resultado,
                              escrito ? QString::number(d.bytes->size()) : QString(),
                              escrito ? suma(*d.bytes) : QString(), conCopia ? copias + d.nombre : QString(),
                              resultadoCopia});
            // A file left unreplaced has no sum in its row, so neither it nor its copy is among
            // those --verificar counts, although the copy is made.
            if (!escrito)
                continue;
            bytes += d.bytes->size();
            QCOMPARE(leer(ruta), *d.bytes);
            escritos.append({ruta, *d.bytes});
            if (resultadoCopia == "copiado") {
                QCOMPARE(leer(copias + d.nombre), *d.bytes);
                escritos.append({copias + d.nombre, *d.bytes});
            }
        }
        QCOMPARE(QString::fromUtf8(leer(rutaManifiesto)), QString::fromUtf8(esperado));
        // These two are spelled out by hand so that a mistake in fila() cannot hide an equal one
        // in the program.
        QVERIFY(leer(rutaManifiesto).contains(",\"AB, \"\"año\"\" €.pdf\","));
        QVERIFY(leer(rutaManifiesto).contains(",\"AB \"\"x\"\".pdf\","));
        if (!reemplazar)
            QCOMPARE(leer(destino + "/AB/ABviejo.pdf"), QByteArray("old"));
        // Holds in both modes: replacing applies to the extracted documents, and a copy already
        // there is never overwritten.
        QCOMPARE(leer(copias + "ABcopia.pdf"), QByteArray("ajeno"));

        QCOMPARE(r.resumen.size(), 5);
        QVERIFY2(QRegularExpression("^Resumen: 13 registros en \\d+\\.\\d s \\(\\d+\\.\\d registros/s\\)$")
                     .match(r.resumen.at(0))
                     .hasMatch(),
                 qPrintable(r.resumen.at(0)));
        // Without replacing: 10 extracted, 1 not replaced, 1 without a document and 1 failed, 13
        // in all. The copies add up to 12, 9 made, 1 failed and 2 without a folder, because the
        // failed record counts in none of them.
        QCOMPARE(r.resumen.at(1), QStringLiteral("  extraídos: %1, reemplazados: %2, no reemplazados: %3, "
                                                 "sin documento: %4, fallidos: %5")
                                      .arg(cuentas["extraido"])
                                      .arg(cuentas["reemplazado"])
                                      .arg(cuentas["no_reemplazado"])
                                      .arg(cuentas["sin_documento"])
                                      .arg(cuentas["fallido"]));
        QCOMPARE(r.resumen.at(2), QStringLiteral("  copias hechas: %1, copias fallidas: %2, sin carpeta asignada: %3")
                                      .arg(cuentas["copia copiado"])
                                      .arg(cuentas["copia fallido"])
                                      .arg(cuentas["copia sin_carpeta"]));
        // Copies are not added to the bytes written: without replacing the total is 3342386, shown
        // as 3.2 MiB.
        const QString escritosMib = QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
        QVERIFY2(r.resumen.at(3).startsWith(QStringLiteral("  escritos: %1 bytes (%2 MiB), ").arg(bytes).arg(escritosMib)),
                 qPrintable(r.resumen.at(3)));

        // 18 files without replacing, 10 documents and 8 copies; 20 with it, as ABviejo.pdf and
        // its copy join them.
        const QString todos = QString::number(escritos.size());
        const Resultado bien = ejecutar({"--verificar", rutaManifiesto});
        QCOMPARE(bien.errores, QString());
        QCOMPARE(bien.lineas, QStringList{"Ficheros verificados: " + todos + "; coinciden: " + todos
                                          + "; faltan: 0; distintos: 0; ilegibles: 0."});
        QCOMPARE(bien.estado, 0);

        // One byte of the large document changed, in place; the quoted one removed.
        const QString cambiado = destino + "/AB/ABmucho.pdf";
        QByteArray otro = leer(cambiado);
        // Flipping one bit keeps the size, so only the sum can tell. The middle of the file lies
        // far from its first and last chunks, so a check that read only the ends would miss it.
        otro[otro.size() / 2] = char(otro.at(otro.size() / 2) ^ 1);
        escribir(cambiado, otro);
        const QString quitado = destino + "/AB/AB, \"año\" €.pdf";
        QVERIFY(QFile::remove(quitado));
        const Resultado mal = ejecutar({"--verificar", rutaManifiesto});
        QCOMPARE(mal.errores, QString());
        // Findings come in the manifest's order, record 6 before record 8. The copies of both
        // files are intact, so just two fewer match.
        QCOMPARE(mal.lineas, (QStringList{"DISTINTO - " + cambiado + " - SHA-256 " + suma(otro)
                                              + ", el manifiesto dice " + suma(*documentos_.at(5).bytes),
                                          "FALTA - " + quitado,
                                          "Ficheros verificados: " + todos + "; coinciden: "
                                              + QString::number(escritos.size() - 2)
                                              + "; faltan: 1; distintos: 1; ilegibles: 0."}));
        QCOMPARE(mal.estado, 1);
    }

    // A folder where the manifest should go: nothing is written, and the message names it.
    void manifiestoEnUnaCarpeta()
    {
        const QString caso = e_.ruta("en_carpeta_caso");
        QDir().mkpath(caso + "/destino");
        const QString rutaManifiesto = caso + "/manifiesto.csv";
        QDir().mkpath(rutaManifiesto);
        const QString carpeta = perfil("en_carpeta", "tarea_sqlite", caso + "/destino", "manifiesto_docs",
                                       "AB=" + QFile::encodeName(caso) + "/copias_ab\r\n");
        const Resultado r = ejecutar({"--carpeta", carpeta, "--manifiesto", rutaManifiesto});
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.errores, "Error: Cannot create file " + rutaManifiesto + "\n");
        QCOMPARE(r.lineas, QStringList());
        // copias_ab is not there either: the run stops before any record, and before making
        // folders.
        QCOMPARE(entradas(caso), (QStringList{"destino", "manifiesto.csv"}));
        QCOMPARE(entradas(caso + "/destino"), QStringList());
        QCOMPARE(entradas(rutaManifiesto), QStringList());
    }

    void simulacion_data() { manifiesto_data(); }

    // The dry run leaves the destination and the copies' folders as they were, to the byte and
    // the timestamp; its lines are those the real run then writes, and its summary names the
    // repeated name, the code without a folder and the assigned folder that is not there.
    void simulacion()
    {
        QFETCH(QString, dsn);
        QFETCH(bool, reemplazar);
        if (dsn == QLatin1String("tarea_pg"))
            OMITIR_SIN_POSTGRES();
        const QString nombre = QString("simulacion_%1_%2").arg(dsn).arg(reemplazar);
        const QString caso = e_.ruta(nombre + "_caso");
        const QString d = caso + "/destino";
        // Left unmade so that the dry run has a missing folder to report. The one for EF exists
        // and already holds EF5.pdf, so that copy fails for another reason.
        const QString ab = caso + "/copias_ab/";  // the real run makes it
        const QString ef = caso + "/copias_ef/";
        QDir().mkpath(d + "/AB");
        QDir().mkpath(d + "/EF");
        QDir().mkpath(ef);
        escribir(d + "/AB/ABviejo.pdf", "old");
        escribir(d + "/EF/otro.txt", "otro");
        escribir(ef + "EF5.pdf", "ajeno");
        const QString carpeta = perfil(nombre, dsn, d, "simulacion_docs",
                                       "AB=" + QFile::encodeName(ab).chopped(1) + "\r\nEF="
                                           + QFile::encodeName(ef).chopped(1) + "\r\n", reemplazar);
        // Taken once everything is in place and compared before the real run, which does change
        // these folders.
        const QStringList antes = instantanea(caso);

        const Resultado simulada = ejecutar({"--simular", "--carpeta", carpeta});
        QCOMPARE(simulada.errores, QString());
        QCOMPARE(simulada.estado, 0);
        QCOMPARE(instantanea(caso), antes);
        QCOMPARE(simulada.resumen.size(), 10);
        QVERIFY2(QRegularExpression("^Resumen de la simulación: 6 registros en \\d+\\.\\d s$")
                     .match(simulada.resumen.at(0))
                     .hasMatch(),
                 qPrintable(simulada.resumen.at(0)));
        // The second AB1.pdf counts as replaced or not replaced although no such file is on disk,
        // so the dry run must remember the paths of earlier records. Its copy counts as failing
        // for the same reason: the first copy would already be there. The other failing copy is
        // EF5.pdf.
        QCOMPARE(simulada.resumen.mid(1),
                 (QStringList{QString("  se extraerían: 3, se reemplazarían: %1, no se reemplazarían: %2, "
                                      "sin documento: 1, fallarían: 0")
                                  .arg(reemplazar ? 2 : 0)
                                  .arg(reemplazar ? 0 : 2),
                              "  se copiarían: 2, copias que fallarían: 2, sin carpeta asignada: 2",
                              "Nombres repetidos (un registro posterior reemplazaría o dejaría sin "
                              "escribir el fichero de uno anterior):",
                              "  " + d + "/AB/AB1.pdf (registros 1, 3)",
                              "Códigos sin carpeta asignada:",
                              "  \"CD\" (2 registros)",
                              "Carpetas asignadas que no existen:",
                              "  " + ab,
                              ""}));

        const Resultado real = ejecutar({"--carpeta", carpeta});
        QCOMPARE(real.errores, QString());
        // Copies that find their file already there, and codes without a folder, do not turn the
        // status into a failure nor put anything on standard error.
        QCOMPARE(real.estado, 0);
        // A file that is there already, or that an earlier record wrote.
        const QString yaEsta = reemplazar ? "REEMPLAZADO - " : "NO REEMPLAZADO - ";
        // Two lines per record, in record order. Written out in full so that the dry run and the
        // real one cannot pass merely by agreeing on the same wrong line. With no folder assigned,
        // the line ends right after EN and its space.
        const QStringList esperadas{
            "EXTRAÍDO - " + d + "/AB/AB1.pdf",
            "EL FICHERO - " + d + "/AB/AB1.pdf HA SIDO COPIADO CORRRECTAMENTE A " + ab + "AB1.pdf",
            "EXTRAÍDO - " + d + "/CD/CD2.pdf",
            "ERROR AL COPIAR - " + d + "/CD/CD2.pdf EN ",
            yaEsta + d + "/AB/AB1.pdf",
            "ERROR AL COPIAR EL FICHERO - " + d + "/AB/AB1.pdf A " + ab + "AB1.pdf",
            yaEsta + d + "/AB/ABviejo.pdf",
            "EL FICHERO - " + d + "/AB/ABviejo.pdf HA SIDO COPIADO CORRRECTAMENTE A " + ab + "ABviejo.pdf",
            "EXTRAÍDO - " + d + "/EF/EF5.pdf",
            "ERROR AL COPIAR EL FICHERO - " + d + "/EF/EF5.pdf A " + ef + "EF5.pdf",
            "REGISTRO SIN DOCUMENTO - CD6.pdf",
            "ERROR AL COPIAR - " + d + "/CD/CD6.pdf EN ",
        };
        QCOMPARE(real.lineas, esperadas);
        QStringList sinMarca;
        for (const QString &linea : simulada.lineas)
            sinMarca << quitarMarca(linea);
        QCOMPARE(sinMarca, real.lineas);
        // value() gives an empty string when the summary is too short, so the comparison fails
        // with a message where at() would abort the test.
        QCOMPARE(real.resumen.value(1), QString("  extraídos: 3, reemplazados: %1, no reemplazados: %2, "
                                                "sin documento: 1, fallidos: 0")
                                            .arg(reemplazar ? 2 : 0)
                                            .arg(reemplazar ? 0 : 2));
        QCOMPARE(real.resumen.value(2), "  copias hechas: 2, copias fallidas: 2, sin carpeta asignada: 2");
    }

    // Symbolic links that lead to no file: the run never follows them, nor may its dry run.
    void simulacionConEnlaces_data()
    {
        // Both columns are relative to the case's folder; a target of "." is that folder itself,
        // and "nada" is never created.
        QTest::addColumn<QString>("enlace");  // in the case's folder
        QTest::addColumn<QString>("destinoEnlace");
        QTest::newRow("to nowhere, at a document") << "destino/AB/AB1.pdf" << "nada";
        QTest::newRow("to a folder, at a document") << "destino/AB/AB1.pdf" << ".";
        QTest::newRow("to nowhere, at a slice's folder") << "destino/AB" << "nada";
        QTest::newRow("to nowhere, at an assigned folder") << "copias_ab" << "nada";
    }
    void simulacionConEnlaces()
    {
        QFETCH(QString, enlace);
        QFETCH(QString, destinoEnlace);
        const QString nombre = QString("enlaces_%1").arg(QTest::currentDataTag()).replace(' ', '_');
        const QString caso = e_.ruta(nombre + "_caso");
        QDir().mkpath(caso + "/destino/AB");
        // Where the link takes the place of the AB folder, the folder just made has to go first,
        // or the link could not be created. In the other rows there is nothing at that path and
        // the call changes nothing.
        QDir(caso + "/" + enlace).removeRecursively();
        QVERIFY(QFile::link(caso + "/" + destinoEnlace, caso + "/" + enlace));
        const QString carpeta = perfil(nombre, "tarea_sqlite", caso + "/destino", "simulacion_docs",
                                       "AB=" + QFile::encodeName(caso) + "/copias_ab\r\n");
        const QStringList antes = instantanea(caso);
        const Resultado simulada = ejecutar({"--simular", "--carpeta", carpeta});
        QCOMPARE(instantanea(caso), antes);
        const Resultado real = ejecutar({"--carpeta", carpeta});
        QStringList sinMarca;
        for (const QString &linea : simulada.lineas)
            sinMarca << quitarMarca(linea);
        // No expected text here: the real run is the measure, for the lines, the errors and the
        // exit status alike. The dry run has to come first, as the real one may leave files
        // behind.
        QCOMPARE(sinMarca, real.lineas);
        QCOMPARE(simulada.errores, real.errores);
        QCOMPARE(simulada.estado, real.estado);
    }

    void usoIncorrecto_data()
    {
        // <x> stands for a path known only once the row's folder exists; the test puts it in
        // before starting the process.
        QTest::addColumn<QStringList>("argumentos");  // then --carpeta and a profile
        QTest::newRow("--simular --log") << QStringList{"--simular", "--log", "<x>"};
        QTest::newRow("--simular --manifiesto") << QStringList{"--simular", "--manifiesto", "<x>"};
        QTest::newRow("--verificar --carpeta") << QStringList{"--verificar", "<x>"};
        QTest::newRow("--destino without --verificar") << QStringList{"--destino", "<x>"};
    }

    // Options that contradict each other: nothing is run, nothing is written.
    void usoIncorrecto()
    {
        QFETCH(QStringList, argumentos);
        const QString nombre = QString("uso_%1").arg(QTest::currentDataTag()).remove('-').replace(' ', '_');
        const QString caso = e_.ruta(nombre + "_caso");
        QDir().mkpath(caso + "/destino");
        const QString carpeta = perfil(nombre, "tarea_sqlite", caso + "/destino", "manifiesto_docs",
                                       "AB=" + QFile::encodeName(caso) + "/copias_ab\r\n");
        // Where one is read, a manifest that would verify.
        const QString x = caso + "/x.csv";
        // Worked out before the arguments are completed, since replaceInStrings and << below
        // change the list in place. The manifest with just a header has no file to find wrong, so
        // a refusal can only come from the options.
        const bool verificar = argumentos.first() == QLatin1String("--verificar");
        if (verificar)
            escribir(x, cabecera);
        const Resultado r = ejecutar(argumentos.replaceInStrings("<x>", x) << "--carpeta" << carpeta);
        // Status 2 sets wrong usage apart from the 1 of a run that failed, and the message must be
        // a single line.
        QCOMPARE(r.estado, 2);
        QVERIFY2(r.errores.endsWith("(ayuda: tolvenir-tarea --help)\n") && r.errores.count('\n') == 1,
                 qPrintable(r.errores));
        QCOMPARE(r.lineas, QStringList());
        // x.csv is there only if the test wrote it: neither --log nor --manifiesto may create its
        // file before the options are rejected.
        QCOMPARE(entradas(caso), verificar ? (QStringList{"destino", "x.csv"}) : QStringList{"destino"});
        QCOMPARE(entradas(caso + "/destino"), QStringList());
    }
};

// A main without a graphical interface, so the test needs no display. The moc file is included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(PruebaTareaManifiesto)
#include "pruebaTareaManifiesto.moc"
