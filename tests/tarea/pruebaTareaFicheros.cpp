// The files tolvenir-tarea writes, as the user's system expects them: a replaced file keeps
// what it was, a copy is like a copy of the system, an interrupted run leaves nothing behind,
// and the program's own files are never written. Ownership and permissions count only for a
// user whom they stop, so those runs are made as "nobody".

#include "entornoTarea.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>

const QByteArray cabecera = "registro,nombre,ruta,resultado,bytes,sha256,copia,resultado_copia\r\n";

class PruebaTareaFicheros : public QObject {
    Q_OBJECT

    EntornoTarea e_;
    QString exfat_;  // the test's folder of the exFAT drive, mounted on its own; empty: none

    // Our hidden files and folders in carpeta: what a run leaves there only while it runs.
    static QStringList ocultos(const QString &carpeta)
    {
        return entradas(carpeta).filter(QRegularExpression("^\\.tolvenir-[0-9a-f]{16}\\.tmp$"));
    }

    // The run of profile p, or its dry run.
    Resultado ejecutarPerfil(const Perfil &p, bool simular)
    {
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(p)};
        if (simular)
            l.argumentos.prepend("--simular");
        return e_.ejecutar(l);
    }

    // A destination folder with its subfolder AB, and the copies' folder, owned by "nobody".
    QString destinoDeNadie(const QString &nombre)
    {
        const QString destino = e_.ruta(nombre + "_destino");
        QDir().mkpath(destino + "/AB");
        QDir().mkpath(e_.ruta(nombre + "_copias_ab"));
        deNadie(destino, 0755);
        deNadie(destino + "/AB", 0755);
        deNadie(e_.ruta(nombre + "_copias_ab"), 0755);
        return destino;
    }

    Resultado comoNadie(const QString &carpeta)
    {
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", carpeta};
        l.comoNadie = true;
        return e_.ejecutar(l);
    }

    // Whether pid holds open a file in carpeta, other than documento, that has at least
    // minimo bytes: the document being written before it has its name.
    static bool escribiendoEn(qint64 pid, const QString &carpeta, const QString &documento,
                              qint64 minimo)
    {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QFileInfo abierto(fds + "/" + fd);
            const QString fichero = abierto.symLinkTarget();
            if (abierto.isFile() && fichero.startsWith(carpeta + "/") && fichero != documento
                && abierto.size() >= minimo)
                return true;
        }
        return false;
    }

    // Waits until a SIGSTOP sent to pid has taken hold.
    static void esperarDetenido(qint64 pid)
    {
        for (;;) {
            QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!estado.open(QIODevice::ReadOnly))
                return;
            const QByteArray campos = estado.readAll();
            const qsizetype cierre = campos.lastIndexOf(')');
            if (cierre < 0 || campos.mid(cierre + 2, 1) == "T")
                return;
        }
    }

    // Waits until signal senal, sent to pid, is no longer pending: a handler has taken it.
    static void esperarEntregada(qint64 pid, int senal)
    {
        const quint64 bit = quint64(1) << (senal - 1);
        for (;;) {
            QFile estado(QStringLiteral("/proc/%1/status").arg(pid));
            if (!estado.open(QIODevice::ReadOnly))
                return;
            quint64 pendientes = 0;
            for (const QByteArray &linea : estado.readAll().split('\n'))
                if (linea.startsWith("SigPnd:") || linea.startsWith("ShdPnd:"))
                    pendientes |= linea.mid(7).trimmed().toULongLong(nullptr, 16);
            if (!(pendientes & bit))
                return;
        }
    }

private slots:
    void initTestCase()
    {
        e_.preparar("[tarea_grande]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(e_.ruta("grande.db"))
                    + "\n\n[tarea_propios]\nDriver=SQLite3\nDatabase="
                    + QFile::encodeName(e_.ruta("propios.db")) + "\n");
        EntornoTarea::crearSqlite(e_.ruta("propios.db"),
                                  "CREATE TABLE tarea_docs (id INTEGER, nombre TEXT, doc BLOB);\n"
                                  "INSERT INTO tarea_docs VALUES (1, 'sql.txt', X'44524F50'), "
                                  "(2, 'tolvenir.INI', X'00'), (3, 'asignacion.txt', X'00'), "
                                  "(4, 'tolvenir-tarea', X'00'), (5, 'tolvenir', X'00');\n");
        // A run keeps its temporaries on exFAT in a hidden folder at the root of the drive's
        // mount: this mount's root is the test's own, apart from other test programs' runs.
        const QString unidad = qEnvironmentVariable("TOLVENIR_EXFAT");
        if (!unidad.isEmpty()) {
            const QString carpeta = unidad + "/tarea";
            QDir(carpeta).removeRecursively();
            QVERIFY(QDir().mkpath(carpeta));
            QVERIFY(QDir().mkpath(e_.ruta("exfat")));
            QCOMPARE(QProcess::execute("mount", {"--bind", carpeta, e_.ruta("exfat")}), 0);
            exfat_ = e_.ruta("exfat");
        }
    }

    void cleanupTestCase()
    {
        if (!exfat_.isEmpty())
            QProcess::execute("umount", {exfat_});
    }

    // Root may give the new file any owner: a job run as root leaves the file its owner's.
    void reemplazadoConservaPropietarioYModo()
    {
        const QString destino = e_.ruta("root_destino");
        QDir().mkpath(destino + "/AB");
        escribir(destino + "/AB/AB1.pdf", "old");
        deNadie(destino + "/AB/AB1.pdf", 0640);
        Perfil p{"root", "tarea_sqlite", destino};
        p.reemplazar = true;
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(p)};
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.lineas.first(), "REEMPLAZADO - " + destino + "/AB/AB1.pdf");
        QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
        const struct stat datos = estadoDe(destino + "/AB/AB1.pdf");
        QCOMPARE(datos.st_uid, uidNadie());
        QCOMPARE(datos.st_gid, gidNadie());
        QCOMPARE(datos.st_mode & 07777, mode_t(0640));
        QCOMPARE(entradas(destino + "/AB"), (QStringList{"AB1.pdf", "AB3.pdf"}));
    }

    // A file the user may not write is not replaced behind its back: the record fails, as a
    // direct write would.
    void soloLecturaNoSeReemplaza()
    {
        const QString destino = destinoDeNadie("lectura");
        escribir(destino + "/AB/AB1.pdf", "old");
        deNadie(destino + "/AB/AB1.pdf", 0444);
        Perfil p{"lectura", "tarea_sqlite", destino};
        p.reemplazar = true;
        const Resultado r = comoNadie(e_.perfil(p));
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.lineas, QStringList{"ERROR AL EXTRAER - " + destino + "/AB/AB1.pdf - Cannot create file "
                                       + destino + "/AB/AB1.pdf: no permission to write there"});
        QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("old"));
        QCOMPARE(estadoDe(destino + "/AB/AB1.pdf").st_mode & 07777, mode_t(0444));
        QCOMPARE(entradas(destino + "/AB"), QStringList{"AB1.pdf"});
    }

    // The user may not add files to the folder, only write the files in it: they are written
    // in place.
    void carpetaSinPermisoSeEscribeEnSuSitio()
    {
        const QString destino = e_.ruta("sitio_destino");
        QDir().mkpath(destino + "/AB");
        QDir().mkpath(e_.ruta("sitio_copias_ab"));
        deNadie(e_.ruta("sitio_copias_ab"), 0755);
        for (const char *nombre : {"AB1.pdf", "AB3.pdf"}) {
            escribir(destino + "/AB/" + nombre, "old");
            deNadie(destino + "/AB/" + nombre, 0640);
        }
        const ino_t inodo = estadoDe(destino + "/AB/AB1.pdf").st_ino;
        Perfil p{"sitio", "tarea_sqlite", destino};
        p.reemplazar = true;
        const Resultado r = comoNadie(e_.perfil(p));
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.estado, 0);
        QCOMPARE(r.lineas.value(4), "REEMPLAZADO - " + destino + "/AB/AB3.pdf");
        QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
        QCOMPARE(leer(destino + "/AB/AB3.pdf"), QByteArray());
        QCOMPARE(estadoDe(destino + "/AB/AB1.pdf").st_ino, inodo);
        QCOMPARE(leer(e_.ruta("sitio_copias_ab/AB1.pdf")), QByteArray("\x00\xff\x10", 3));
    }

    // A file of another user that this one may write, in a folder this user may write: it is
    // replaced whole, by rename, so nothing can leave it half-written; the new file cannot be
    // given the old owner and is the runner's, with the old mode (as install and mv leave it).
    void deOtroUsuarioSeReemplazaEntero()
    {
        const QString destino = destinoDeNadie("otro");
        escribir(destino + "/AB/AB1.pdf", "old");
        QVERIFY(QFile::setPermissions(destino + "/AB/AB1.pdf",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther));
        const ino_t inodo = estadoDe(destino + "/AB/AB1.pdf").st_ino;
        Perfil p{"otro", "tarea_sqlite", destino};
        p.reemplazar = true;
        const Resultado r = comoNadie(e_.perfil(p));
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.lineas.first(), "REEMPLAZADO - " + destino + "/AB/AB1.pdf");
        QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
        const struct stat datos = estadoDe(destino + "/AB/AB1.pdf");
        QVERIFY(datos.st_ino != inodo);
        QCOMPARE(datos.st_uid, uidNadie());
        QCOMPARE(datos.st_mode & 07777, mode_t(0666));
    }

    // A copy keeps the mode and the modification time of its source, as cp -p does: a document
    // only its owner may read does not become readable by all.
    void copiaConservaModoYFecha()
    {
        const QString destino = destinoDeNadie("copia");
        escribir(destino + "/AB/AB1.pdf", "earlier run");
        deNadie(destino + "/AB/AB1.pdf", 0600);
        const timeval tiempos[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
        QCOMPARE(::utimes(QFile::encodeName(destino + "/AB/AB1.pdf").constData(), tiempos), 0);
        const Resultado r = comoNadie(e_.perfil({"copia", "tarea_sqlite", destino}));
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.lineas.first(), "NO REEMPLAZADO - " + destino + "/AB/AB1.pdf");
        const struct stat copia = estadoDe(e_.ruta("copia_copias_ab/AB1.pdf"));
        QCOMPARE(copia.st_mode & 07777, mode_t(0600));
        QCOMPARE(copia.st_mtim.tv_sec, time_t(978307200));
        QCOMPARE(leer(e_.ruta("copia_copias_ab/AB1.pdf")), QByteArray("earlier run"));
        const struct stat nuevo = estadoDe(destino + "/AB/AB3.pdf");
        const struct stat copiaNuevo = estadoDe(e_.ruta("copia_copias_ab/AB3.pdf"));
        QCOMPARE(copiaNuevo.st_mode, nuevo.st_mode);
        QCOMPARE(copiaNuevo.st_mtim.tv_sec, nuevo.st_mtim.tv_sec);
    }

    // Ctrl+C or TERM while the query still runs on the server, or while a later row does
    // (the first record written): the read is cancelled there, the run ends with its summary
    // and the signal's status, and two seconds later nothing of it runs on the server. A
    // second Ctrl+C while the first one's cancel is still on its way ends the run at once,
    // and still leaves nothing running on the server.
    void detenidaEnLaConsulta_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("senal");
        QTest::addColumn<int>("veces");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("posterior");
        QTest::newRow("SQLite, SIGINT") << int(Base::sqlite) << int(SIGINT) << 1 << 130 << false;
        QTest::newRow("PostgreSQL, SIGINT") << int(Base::postgres) << int(SIGINT) << 1 << 130 << false;
        QTest::newRow("PostgreSQL, SIGTERM") << int(Base::postgres) << int(SIGTERM) << 1 << 143 << false;
        QTest::newRow("MariaDB, SIGINT") << int(Base::mariadb) << int(SIGINT) << 1 << 130 << false;
        QTest::newRow("MariaDB, SIGTERM") << int(Base::mariadb) << int(SIGTERM) << 1 << 143 << false;
        QTest::newRow("SQLite, fila posterior, SIGINT") << int(Base::sqlite) << int(SIGINT) << 1 << 130 << true;
        QTest::newRow("PostgreSQL, fila posterior, SIGTERM")
            << int(Base::postgres) << int(SIGTERM) << 1 << 143 << true;
        QTest::newRow("PostgreSQL, SIGINT dos veces") << int(Base::postgres) << int(SIGINT) << 2 << -1 << false;
        QTest::newRow("MariaDB, SIGINT dos veces") << int(Base::mariadb) << int(SIGINT) << 2 << -1 << false;
    }
    void detenidaEnLaConsulta()
    {
        QFETCH(int, base);
        QFETCH(int, senal);
        QFETCH(int, veces);
        QFETCH(int, estado);
        QFETCH(bool, posterior);
        const Motor motor{Base(base), false};
        COMPROBAR_MOTOR(motor);
        const QString nombre =
            QString("en_consulta_%1_%2_%3_%4").arg(motor.nombre()).arg(senal).arg(veces).arg(posterior);
        const char *dsn = motor.base == Base::postgres ? "tarea_pg"
                          : motor.base == Base::mariadb ? "tarea_my"
                                                        : "tarea_sqlite";
        Perfil p{nombre, dsn, e_.ruta(nombre + "_destino")};
        QVERIFY(QDir().mkpath(p.destino.value()));
        // A text of each query's own that the server's list of statements shows: a length of
        // sleep no other test program uses, since they run on the same servers at the same time.
        const QString marca = motor.base == Base::postgres ? "pg_sleep(3602)" : "SLEEP(3602)";
        if (posterior && motor.base == Base::postgres) {
            // PostgreSQL sends the rows before the slow one only once they fill its buffer.
            p.sql = "SELECT 'AB' || n || '.pdf' AS nombre, decode('00ff10', 'hex') AS doc, "
                    "repeat('x', 20000) AS relleno, pg_sleep(CASE WHEN n = 3 THEN 3602 ELSE 0 END) "
                    "AS z FROM generate_series(1, 3) AS n";
        } else if (posterior) {
            p.sql = "SELECT nombre, doc FROM tarea_docs WHERE id < 3 OR (WITH RECURSIVE r(i) AS "
                    "(SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 9000000000) SELECT count(*) "
                    "FROM r) > 0";
        } else if (motor.base == Base::postgres) {
            p.sql = "SELECT 'AB1.pdf' AS nombre, CAST('' AS bytea) AS doc FROM pg_sleep(3602)";
        } else if (motor.base == Base::mariadb) {
            p.sql = "SELECT 'AB1.pdf' AS nombre, CAST('' AS BINARY) AS doc FROM (SELECT 1 AS x) AS t "
                    "WHERE SLEEP(3602) = 0";
        } else {
            p.sql = "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 9000000000) "
                    "SELECT 'AB1.pdf' AS nombre, count(*) AS doc FROM r";
        }
        if (motor.base != Base::sqlite)
            p.baseDatos = "Usuario=" + usuarioServidor(motor.base).toUtf8() + "\r\nContrase\xf1" "a="
                          + contrasenaServidor(motor.base).toUtf8() + "\r\n";
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(p)};
        const std::unique_ptr<QProcess> proceso = e_.iniciar(l);
        QVERIFY(proceso->waitForStarted());
        QVERIFY2(!proceso->waitForFinished(2000), proceso->readAllStandardError().constData());
        if (veces == 2)
            QCOMPARE(consultasEnCurso(motor.base, marca), QByteArray("1"));
        ::kill(proceso->processId(), senal);
        if (veces == 2) {
            // Apart enough not to merge into one pending signal, close enough to come while
            // the first one's cancel is on its way.
            QThread::msleep(5);
            ::kill(proceso->processId(), senal);
        }
        const Resultado r = EntornoTarea::recoger(*proceso);
        if (veces == 2) {
            // Ended by the signal, or by the first one's stop should the second have come late.
            QVERIFY2(r.estado == -1 || r.estado == 128 + senal, qPrintable(QString::number(r.estado)));
            // Sooner than a server notices by itself that its client is gone.
            QTest::qWait(500);
            QCOMPARE(consultasEnCurso(motor.base, marca), QByteArray("0"));
            return;
        }
        QCOMPARE(r.estado, estado);
        // PostgreSQL's rows come one ahead: there the cancel stops the row after the one in
        // hand, which the run no longer reads, and the run ends as stopped after it.
        if (!posterior || motor.base != Base::postgres)
            QVERIFY2(r.errores.contains("La consulta se ha cancelado en el servidor"), qPrintable(r.errores));
        QVERIFY2(!r.resumen.isEmpty(), qPrintable(r.errores));
        if (posterior) {
            QVERIFY2(!r.lineas.isEmpty(), qPrintable(r.errores));
            QCOMPARE(r.lineas.first(), "EXTRAÍDO - " + p.destino.value() + "/AB/AB1.pdf");
            QCOMPARE(leer(p.destino.value() + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
        }
        if (motor.base == Base::sqlite)
            return;
        QTest::qWait(2000);
        QCOMPARE(consultasEnCurso(motor.base, marca), QByteArray("0"));
    }

    // Stopped in the middle of a large document by Ctrl+C or TERM, the run finishes that
    // document and its manifest row, writes no other, and says so; a second Ctrl+C, or a
    // KILL, ends it at once and leaves no partial document and, but for a KILL on a drive
    // without unnamed files (exFAT, whose leftovers the next run removes), no hidden file or
    // folder; a file it was replacing stays whole. The manifest never holds half a row.
    void interrumpida_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<int>("senal");
        QTest::addColumn<int>("veces");
        QTest::addColumn<bool>("reemplazando");
        QTest::addColumn<int>("estado");  // -1: ended by the signal
        QTest::addColumn<bool>("copiaFalla");  // the assigned folder's drive is not there
        QTest::addColumn<bool>("enExfat");     // the destination on the exFAT drive
        const QString sqlite = "tarea_grande";
        QTest::newRow("SIGTERM, new") << sqlite << int(SIGTERM) << 1 << false << 143 << false << false;
        QTest::newRow("SIGINT, new") << sqlite << int(SIGINT) << 1 << false << 130 << false << false;
        QTest::newRow("SIGTERM, replacing") << sqlite << int(SIGTERM) << 1 << true << 143 << false << false;
        QTest::newRow("SIGINT, replacing") << sqlite << int(SIGINT) << 1 << true << 130 << false << false;
        QTest::newRow("SIGINT twice, new") << sqlite << int(SIGINT) << 2 << false << -1 << false << false;
        QTest::newRow("SIGINT twice, replacing") << sqlite << int(SIGINT) << 2 << true << -1 << false << false;
        // A stop is said by the status whatever else failed.
        QTest::newRow("SIGTERM, a copy failed") << sqlite << int(SIGTERM) << 1 << false << 143 << true << false;
        QTest::newRow("SIGKILL, new") << sqlite << int(SIGKILL) << 1 << false << -1 << false << false;
        QTest::newRow("PostgreSQL, SIGTERM, new") << "tarea_pg" << int(SIGTERM) << 1 << false << 143 << false << false;
        QTest::newRow("PostgreSQL, SIGINT, replacing") << "tarea_pg" << int(SIGINT) << 1 << true << 130 << false << false;
        QTest::newRow("PostgreSQL, SIGINT twice, new") << "tarea_pg" << int(SIGINT) << 2 << false << -1 << false << false;
        // The hidden folder that holds the document's temporary goes with the run, whether it
        // ends after the document or at once; after a kill, with the next run.
        QTest::newRow("exFAT, SIGTERM, new") << sqlite << int(SIGTERM) << 1 << false << 143 << false << true;
        QTest::newRow("exFAT, SIGINT twice, new") << sqlite << int(SIGINT) << 2 << false << -1 << false << true;
        QTest::newRow("exFAT, SIGKILL, replacing") << sqlite << int(SIGKILL) << 1 << true << -1 << false << true;
    }
    void interrumpida()
    {
        QFETCH(QString, dsn);
        QFETCH(int, senal);
        QFETCH(int, veces);
        QFETCH(bool, reemplazando);
        QFETCH(int, estado);
        QFETCH(bool, copiaFalla);
        QFETCH(bool, enExfat);
        if (enExfat && exfat_.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        const QByteArray grande(16777216, '\0');
        if (!QFile::exists(e_.ruta("grande.db")))
            EntornoTarea::crearSqlite(e_.ruta("grande.db"),
                                      "CREATE TABLE tarea_docs (id INTEGER, nombre TEXT, doc BLOB);\n"
                                      "INSERT INTO tarea_docs VALUES (1, 'AB9.pdf', zeroblob(16777216)), "
                                      "(2, 'AB8.pdf', X'0102');\n");
        const bool postgres = dsn == QLatin1String("tarea_pg");
        if (postgres) {
            OMITIR_SIN_POSTGRES();
            EntornoTarea::crearPostgres(
                "DROP TABLE IF EXISTS tarea_grande;\n"
                "CREATE TABLE tarea_grande (id integer, nombre text, doc bytea);\n"
                "INSERT INTO tarea_grande VALUES (1, 'AB9.pdf', decode(repeat('00', 16777216), 'hex')), "
                "(2, 'AB8.pdf', '\\x0102');\n");
        }
        const QString nombre = QString("interrumpida_%1_%2_%3_%4")
                                   .arg(postgres ? "pg" : "sqlite")
                                   .arg(senal)
                                   .arg(veces)
                                   .arg(reemplazando);
        const QString destino = (enExfat ? exfat_ + "/" + nombre : e_.ruta(nombre)) + "_destino";
        const QString copias = e_.ruta(nombre + "_copias_ab");
        const QString documento = destino + "/AB/AB9.pdf";
        // Where the document is written before it takes its name.
        const QString aparte = enExfat ? exfat_ : destino + "/AB";
        const QString manifiesto = e_.ruta(nombre + ".csv");
        Perfil p{nombre, dsn, destino};
        p.reemplazar = reemplazando;
        if (copiaFalla)
            p.asignacion = "AB=" + QFile::encodeName(e_.ruta("no_montada/copias")) + "\r\n";
        if (postgres) {
            p.sql = "SELECT nombre, doc FROM tarea_grande ORDER BY id";
            p.baseDatos = "Usuario=" + qgetenv("TOLVENIR_PG_USUARIO") + "\r\nContrase\xf1" "a="
                          + qgetenv("TOLVENIR_PG_CONTRASENA") + "\r\n";
        }
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(p), "--manifiesto", manifiesto};
        // Held still, to be sure it is in the middle of the document when a signal comes.
        const auto enMedio = [&](qint64 pid) {
            ::kill(pid, SIGSTOP);
            esperarDetenido(pid);
            return escribiendoEn(pid, aparte, documento, 1)
                   && QFile::exists(documento) == reemplazando
                   && (!reemplazando || leer(documento) == "old");
        };
        // The document takes a few milliseconds to write: a busy machine may let a run slip by
        // before it is caught, and then it is run again.
        for (int intento = 0; intento < 10; ++intento) {
            QDir(destino).removeRecursively();
            QDir(copias).removeRecursively();
            QDir().mkpath(destino + "/AB");
            if (reemplazando)
                escribir(documento, "old");
            const std::unique_ptr<QProcess> proceso = e_.iniciar(l);
            QVERIFY(proceso->waitForStarted());
            const qint64 pid = proceso->processId();
            bool terminada = false;
            while (!escribiendoEn(pid, aparte, documento, 1) && !terminada)
                terminada = proceso->waitForFinished(1);
            bool atrapada = !terminada && enMedio(pid);
            if (atrapada && veces == 2) {
                // Two signals sent while it is stopped would be one: the second goes once the
                // first has been taken, while the document is still being written.
                ::kill(pid, senal);
                ::kill(pid, SIGCONT);
                esperarEntregada(pid, senal);
                atrapada = enMedio(pid);
            }
            if (!atrapada) {
                ::kill(pid, SIGCONT);
                EntornoTarea::recoger(*proceso);
                continue;
            }
            ::kill(pid, senal);
            ::kill(pid, SIGCONT);
            const Resultado r = EntornoTarea::recoger(*proceso);
            QCOMPARE(r.estado, estado);
            if (copiaFalla) {
                QCOMPARE(r.lineas.value(1), "ERROR AL COPIAR - " + documento + " EN " + e_.ruta("no_montada/copias/"));
                QVERIFY2(r.resumen.join('\n').contains("copias fallidas: 1"), qPrintable(r.resumen.join('\n')));
                return;
            }
            const QByteArray filas = leer(manifiesto);
            QList<QByteArray> lineas = filas.split('\n');
            QCOMPARE(lineas.takeLast(), QByteArray());  // the last row is whole too
            for (const QByteArray &fila : lineas) {
                QVERIFY2(fila.endsWith('\r'), fila.constData());
                QCOMPARE(fila.count(','), 7);
            }
            if (estado == -1) {
                QCOMPARE(filas, cabecera);
                QCOMPARE(entradas(destino + "/AB"), reemplazando ? QStringList{"AB9.pdf"} : QStringList{});
                if (reemplazando)
                    QCOMPARE(leer(documento), QByteArray("old"));
                if (enExfat && senal == SIGKILL) {
                    QCOMPARE(ocultos(exfat_).size(), 1);
                    Lanzamiento otra;
                    otra.argumentos = QStringList{"--carpeta", e_.perfil(p)};
                    QCOMPARE(e_.ejecutar(otra).estado, 0);
                    QVERIFY(leer(documento) == grande);
                }
                if (enExfat)
                    QCOMPARE(ocultos(exfat_), QStringList());
                return;
            }
            // Stopped after the document in hand (and its copy): the next one is not written.
            // Its lines are all out, though standard output is a pipe here.
            QCOMPARE(r.lineas, (QStringList{(reemplazando ? "REEMPLAZADO - " : "EXTRAÍDO - ") + documento,
                                            "EL FICHERO - " + documento + " HA SIDO COPIADO CORRRECTAMENTE A "
                                                + copias + "/AB9.pdf"}));
            QCOMPARE(entradas(destino + "/AB"), QStringList{"AB9.pdf"});
            QVERIFY(leer(documento) == grande);
            QCOMPARE(entradas(copias), QStringList{"AB9.pdf"});
            if (enExfat)
                QCOMPARE(ocultos(exfat_), QStringList());
            const QString sumaGrande =
                QString::fromLatin1(QCryptographicHash::hash(grande, QCryptographicHash::Sha256).toHex());
            QCOMPARE(QString::fromUtf8(filas),
                     QString::fromUtf8(cabecera) + "1,AB9.pdf," + documento + ","
                         + (reemplazando ? "reemplazado" : "extraido") + ",16777216," + sumaGrande + ","
                         + copias + "/AB9.pdf,copiado\r\n");
            QCOMPARE(r.errores, QString());
            QCOMPARE(r.resumen.value(0), QString("Ejecución detenida por %1 tras el registro 1.")
                                             .arg(senal == SIGINT ? "Ctrl+C (SIGINT)" : "la señal TERM"));
            QVERIFY2(r.resumen.value(1).startsWith("Resumen: 1 registros en "), qPrintable(r.resumen.value(1)));
            return;
        }
        QFAIL("no run was caught in the middle of the document");
    }

    // The status tells the truth: an assigned folder that cannot be made (its drive not
    // mounted) is a failed copy, in the run and in its dry run; a record without document
    // whose copy has nothing to copy keeps its specified line but fails nothing.
    void estadoDeSalida_data()
    {
        QTest::addColumn<QByteArray>("asignacion");  // <raiz> is the test's folder
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("copiaCD2");      // the line after CD2.pdf's
        QTest::addColumn<QString>("motivo");        // in the summary, or empty
        QTest::newRow("assigned folder on no drive")
            << QByteArray("AB=<raiz>/no_montada/copias\r\n") << 1
            << "ERROR AL COPIAR - <destino>/CD/CD2.pdf EN "
            << "Cannot create folder <raiz>/no_montada/copias for the copy: its parent folder "
               "<raiz>/no_montada is not there (a drive not mounted?)";
        QTest::newRow("record without document, assigned folder")
            << QByteArray("AB=<raiz>/estado_copias_ab\r\nCD=<raiz>/estado_copias_cd\r\n") << 0
            << "ERROR AL COPIAR EL FICHERO - <destino>/CD/CD2.pdf A <raiz>/estado_copias_cd/CD2.pdf"
            << "";
    }
    void estadoDeSalida()
    {
        QFETCH(QByteArray, asignacion);
        QFETCH(int, estado);
        QFETCH(QString, copiaCD2);
        QFETCH(QString, motivo);
        const QString raiz = e_.ruta("x").chopped(1);
        const QString destino = e_.ruta(QString("estado_%1_destino").arg(estado));
        QDir().mkpath(destino);
        const auto poner = [&](QString t) {
            return t.replace("<destino>", destino).replace("<raiz>/", raiz);
        };
        Perfil p{QString("estado_%1").arg(estado), "tarea_sqlite", destino};
        p.asignacion = poner(QString::fromUtf8(asignacion)).toUtf8();
        for (const bool simular : {true, false}) {
            const Resultado r = ejecutarPerfil(p, simular);
            QVERIFY2(r.estado == estado, qPrintable(r.lineas.join('\n') + '\n' + r.errores + r.resumen.join('\n')));
            QCOMPARE(r.lineas.value(3), (simular ? "SIMULADO - " : "") + poner(copiaCD2));
            QCOMPARE(r.resumen.join('\n').contains(poner(motivo)), true);
        }
    }

    // In a shared group folder another member's link named like a slice folder is not
    // followed by root's run: the record fails with the reason, which the dry run gives first,
    // and the folder the link leads to is left as it was.
    void enlaceDeOtroMiembro()
    {
        const QString destino = e_.ruta("compartida");
        const QString privada = e_.ruta("solo_root");
        QDir().mkpath(destino);
        QDir().mkpath(privada);
        QCOMPARE(::chown(QFile::encodeName(destino).constData(), 0, gidNadie()), 0);
        QCOMPARE(::chmod(QFile::encodeName(destino).constData(), 02775), 0);
        QCOMPARE(::chmod(QFile::encodeName(privada).constData(), 0700), 0);
        escribir(privada + "/AB1.pdf", "root's");
        // Made by the member itself.
        QCOMPARE(QProcess::execute("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                               "ln", "-s", privada, destino + "/AB"}),
                 0);
        Perfil p{"compartida", "tarea_sqlite", destino};
        p.reemplazar = true;
        const QString error = "ERROR AL EXTRAER - " + destino + "/AB/AB1.pdf - Cannot create file " + destino
                              + "/AB/AB1.pdf: " + destino
                              + "/AB is a symbolic link of another user (nobody), which is not followed";
        for (const bool simular : {true, false}) {
            const Resultado r = ejecutarPerfil(p, simular);
            QCOMPARE(r.estado, 1);
            QCOMPARE(r.lineas, QStringList{(simular ? "SIMULADO - " : "") + error});
        }
        QCOMPARE(entradas(privada), QStringList{"AB1.pdf"});
        QCOMPARE(leer(privada + "/AB1.pdf"), QByteArray("root's"));
    }

    // Run as a user on the test's folder and on an exFAT drive: documents, replacements and
    // copies into the assigned folder are made, and names no file system can take fail their
    // record with their reason. The dry run says first what the run then does, and its summary
    // lists two spellings of a name as one file only where the drive ignores letter case.
    void nombresYUnidades_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::addColumn<QByteArray>("nombre");   // SQL for the name of the one record
        QTest::addColumn<QString>("error");       // empty: the record is written and copied
        QTest::addColumn<QByteArray>("otroNombre");  // SQL for the name of a second record, or empty
        QTest::addColumn<QStringList>("repetidos");  // the summary's repeated names, %1 the destination
        const QByteArray largo = "'AB" + QByteArray(298, 'x') + "'";
        for (const QString sitio : {"local", "exfat"}) {
            const QByteArray s = sitio.toUtf8() + ", ";
            QTest::newRow(s + "plain name") << sitio << QByteArray("'AB1.pdf'") << QString() << QByteArray()
                                            << QStringList();
            QTest::newRow(s + "not UTF-8, 1") << sitio << QByteArray("CAST(X'41426AFF2E706466' AS TEXT)")
                                         << "File name \"ABj\\xff.pdf\" is not valid UTF-8 text" << QByteArray()
                                         << QStringList();
            QTest::newRow(s + "not UTF-8, 2") << sitio << QByteArray("CAST(X'41426AFE2E706466' AS TEXT)")
                                         << "File name \"ABj\\xfe.pdf\" is not valid UTF-8 text" << QByteArray()
                                         << QStringList();
            QTest::newRow(s + "300-byte name") << sitio << largo << "the name is longer than the 255 characters"
                                               << QByteArray() << QStringList();
            QTest::newRow(s + "two spellings of a name")
                << sitio << QByteArray("'AB1.pdf'") << QString() << QByteArray("'AB1.PDF'")
                << (sitio == "exfat"
                        ? QStringList{"Nombres repetidos (un registro posterior reemplazaría o dejaría sin "
                                      "escribir el fichero de uno anterior):",
                                      "  %1/AB/AB1.pdf (registro 1), %1/AB/AB1.PDF (registro 2): un solo "
                                      "fichero en esa unidad, que no distingue mayúsculas de minúsculas"}
                        : QStringList());
        }
    }
    void nombresYUnidades()
    {
        QFETCH(QString, sitio);
        QFETCH(QByteArray, nombre);
        QFETCH(QString, error);
        QFETCH(QByteArray, otroNombre);
        QFETCH(QStringList, repetidos);
        QString base = e_.ruta("unidades");
        if (sitio == "exfat") {
            if (exfat_.isEmpty())
                QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
            base = exfat_;
        }
        const QString etiqueta = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
        const QString destino = base + "/destino" + etiqueta;
        const QString copias = base + "/copias" + etiqueta;
        QDir(destino).removeRecursively();
        QDir(copias).removeRecursively();
        QVERIFY(QDir().mkpath(destino + "/AB"));
        QVERIFY(QDir().mkpath(copias));
        if (sitio == "local") {
            deNadie(base, 0755);
            deNadie(destino, 0755);
            deNadie(destino + "/AB", 0755);
            deNadie(copias, 0755);
        }
        Perfil p{"unidades" + etiqueta, "tarea_propios", destino};
        p.reemplazar = true;
        // Columns of declared kinds, as a real table has them.
        EntornoTarea::crearSqlite(e_.ruta("propios.db"),
                                  "DROP TABLE IF EXISTS unidades;\n"
                                  "CREATE TABLE unidades (nombre TEXT, doc BLOB);\n"
                                  "INSERT INTO unidades VALUES (" + QString::fromLatin1(nombre) + ", X'00FF10')"
                                      + (otroNombre.isEmpty() ? QString()
                                                              : ", (" + QString::fromLatin1(otroNombre) + ", X'00FF10')")
                                      + ";\n");
        p.sql = "SELECT nombre, doc FROM unidades";
        p.asignacion = "AB=" + QFile::encodeName(copias) + "\r\n";
        const QString carpeta = e_.perfil(p);
        Lanzamiento simulada;
        simulada.argumentos = QStringList{"--simular", "--carpeta", carpeta};
        simulada.comoNadie = true;
        const Resultado prevista = e_.ejecutar(simulada);
        QStringList listados;  // the list's heading and its lines
        for (const QString &linea : prevista.resumen) {
            if (linea.startsWith("Nombres repetidos ") || (!listados.isEmpty() && linea.startsWith("  ")))
                listados << linea;
            else if (!listados.isEmpty())
                break;
        }
        for (QString &linea : repetidos)
            linea.replace("%1", destino);
        QCOMPARE(listados, repetidos);
        if (!otroNombre.isEmpty()) {
            // The real run agrees: one file where the drive ignores letter case, two elsewhere.
            const Resultado r = comoNadie(carpeta);
            QCOMPARE(r.estado, prevista.estado);
            QStringList sinMarca;
            for (const QString &linea : prevista.lineas)
                sinMarca << QString(linea).remove(0, QStringLiteral("SIMULADO - ").size());
            QCOMPARE(sinMarca, r.lineas);
            QCOMPARE(entradas(destino + "/AB").size(), repetidos.isEmpty() ? 2 : 1);
            return;
        }
        // Twice: the second replaces what the first wrote.
        for (int vez = 0; vez < 2; ++vez) {
            QFile::remove(copias + "/AB1.pdf");
            const Resultado r = comoNadie(carpeta);
            QCOMPARE(r.estado, error.isEmpty() ? 0 : 1);
            QCOMPARE(r.lineas.size(), error.isEmpty() ? 2 : 1);
            if (vez == 0) {
                QCOMPARE(prevista.estado, r.estado);
                QStringList sinMarca;
                for (const QString &linea : prevista.lineas)
                    sinMarca << QString(linea).remove(0, QStringLiteral("SIMULADO - ").size());
                QCOMPARE(sinMarca, r.lineas);
            }
            if (error.isEmpty()) {
                QCOMPARE(r.lineas.first(), (vez == 0 ? "EXTRAÍDO - " : "REEMPLAZADO - ") + destino + "/AB/AB1.pdf");
                QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
                QCOMPARE(leer(copias + "/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
                QCOMPARE(entradas(destino + "/AB"), QStringList{"AB1.pdf"});
            } else {
                QVERIFY2(r.lineas.first().startsWith("ERROR AL EXTRAER - ") && r.lineas.first().contains(error),
                         qPrintable(r.lineas.first()));
                QCOMPARE(entradas(destino + "/AB"), QStringList{});
            }
            QCOMPARE(ocultos(base), QStringList());
        }
    }

    // A record named after one of the program's own files, with the destination left at the
    // program's folder, fails: the next run would otherwise execute a query from the database.
    void ficherosPropios_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("reemplazar");
        QTest::newRow("sql.txt, replacing") << "sql.txt" << true;
        QTest::newRow("sql.txt, not replacing") << "sql.txt" << false;
        QTest::newRow("settings file") << "tolvenir.INI" << true;
        QTest::newRow("assignment list, missing") << "asignacion.txt" << false;
        QTest::newRow("the program") << "tolvenir-tarea" << true;
        QTest::newRow("the window") << "tolvenir" << false;
    }
    void ficherosPropios()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, reemplazar);
        const QString perfil = QString("propios_%1_%2").arg(nombre).arg(reemplazar);
        Perfil p{perfil, "tarea_propios", std::nullopt};
        p.separar = false;
        p.reemplazar = reemplazar;
        p.sql = "SELECT nombre, doc FROM tarea_docs WHERE nombre = '" + nombre.toUtf8() + "'";
        p.asignacion = QByteArray();
        const QString carpeta = e_.perfil(p);
        QFile::remove(carpeta + "/asignacion.txt");
        QVERIFY(QFile::copy(TOLVENIR_TAREA, carpeta + "/tolvenir-tarea"));
        const QString ruta = carpeta + "/" + nombre;
        const bool existia = QFile::exists(ruta);
        const QByteArray antes = leer(ruta);
        Lanzamiento l;
        l.programa = carpeta + "/tolvenir-tarea";
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 1);
        // The default destination ends in a separator, and one more goes before the name.
        const QString destino = carpeta + "//" + nombre;
        QCOMPARE(r.lineas, QStringList{"ERROR AL EXTRAER - " + destino + " - Cannot create file " + destino
                                       + ": it is a file of Tolvenir itself (its settings, query, "
                                         "folder assignment list, program, manifest or log), which an extraction "
                                         "never writes"});
        QCOMPARE(QFile::exists(ruta), existia);
        QCOMPARE(leer(ruta), antes);
    }

    // Nor is a copy made onto one of them: the folder assigned is the program's own.
    void copiaSobreUnFicheroPropio()
    {
        const QString destino = e_.ruta("copia_propia_destino");
        QDir().mkpath(destino);
        const QString carpeta = e_.ruta("copia_propia");
        Perfil p{"copia_propia", "tarea_propios", destino};
        p.sql = "SELECT nombre, doc FROM tarea_docs WHERE nombre = 'tolvenir'";
        p.asignacion = "to=" + QFile::encodeName(carpeta) + "\r\n";
        e_.perfil(p);
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", carpeta};
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.lineas, (QStringList{"EXTRAÍDO - " + destino + "/to/tolvenir",
                                        "ERROR AL EXTRAER - " + destino + "/to/tolvenir - Cannot create file "
                                            + carpeta + "/tolvenir: it is a file of Tolvenir itself (its "
                                              "settings, query, folder assignment list, program, "
                                              "manifest or log), "
                                              "which an extraction never writes"}));
        QVERIFY(!QFile::exists(carpeta + "/tolvenir"));
    }
};

QTEST_GUILESS_MAIN(PruebaTareaFicheros)
#include "pruebaTareaFicheros.moc"
