// What a run of tolvenir-tarea owns and promises: the program's files are known by identity,
// not by spelling (on a drive that ignores letter case too); the manifest and the log are one
// run's; a copy that cannot be made says why and fails the run; the manifest names absolute
// paths, keeps a row for every document after a stop, and --verificar --destino lists what it
// does not name.

#include "entornoTarea.h"

#include <QDirIterator>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace {

const QByteArray cabecera = "registro,nombre,ruta,resultado,bytes,sha256,copia,resultado_copia\r\n";

// A pipe for a run's standard output that the test reads, or does not: a run whose output
// nobody reads stops at its next line once the pipe is full, while still holding its files.
struct Tuberia {
    int fd[2] = {-1, -1};
    Tuberia() { QCOMPARE(::pipe2(fd, O_CLOEXEC), 0); }
    ~Tuberia()
    {
        cerrarLectura();
        cerrarEscritura();
    }
    void cerrarLectura()
    {
        if (fd[0] >= 0)
            ::close(fd[0]);
        fd[0] = -1;
    }
    void cerrarEscritura()
    {
        if (fd[1] >= 0)
            ::close(fd[1]);
        fd[1] = -1;
    }
    // For Lanzamiento::enElHijo: the write end becomes standard output, as a shell's pipeline
    // makes it (SIGPIPE as the system has it, not ignored as this test's process has it).
    std::function<void()> comoSalida() const
    {
        const int escritura = fd[1];
        return [escritura] {
            ::dup2(escritura, 1);
            ::signal(SIGPIPE, SIG_DFL);
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
        };
    }
    // Waits until the pipe is full: the run is held at its next line. Lines written in blocks
    // leave part of the pipe's pages unused, so a run waiting to write counts as full too.
    void esperarLlena(QProcess &p) const
    {
        const auto esperandoTuberia = [&p] {
            QFile espera(QStringLiteral("/proc/%1/wchan").arg(p.processId()));
            return espera.open(QIODevice::ReadOnly) && espera.readAll().contains("pipe_write");
        };
        for (int disponibles = 0;
             disponibles < 60000 && !esperandoTuberia() && p.state() == QProcess::Running;) {
            p.waitForFinished(5);
            ::ioctl(fd[0], FIONREAD, &disponibles);
        }
    }
    QByteArray leerTodo()
    {
        QByteArray leido;
        char bloque[65536];
        for (ssize_t n; (n = ::read(fd[0], bloque, sizeof bloque)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            leido.append(bloque, n);
        }
        return leido;
    }
};

// Waits until signal senal, sent to pid, is no longer pending: its handler has taken it.
void esperarEntregada(qint64 pid, int senal)
{
    const quint64 bit = quint64(1) << (senal - 1);
    for (bool pendiente = true; pendiente;) {
        QFile estado(QStringLiteral("/proc/%1/status").arg(pid));
        if (!estado.open(QIODevice::ReadOnly))
            return;
        pendiente = false;
        for (const QByteArray &linea : estado.readAll().split('\n'))
            if (linea.startsWith("SigPnd:") || linea.startsWith("ShdPnd:"))
                pendiente = pendiente || (linea.mid(7).trimmed().toULongLong(nullptr, 16) & bit);
    }
}

bool ejecutarOrden(const QString &programa, const QStringList &argumentos, QByteArray *salida = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (salida)
        *salida = p.readAllStandardOutput().trimmed();
    return true;
}

// A small exFAT image on a loop device, mounted through FUSE: a drive that ignores letter case.
class UnidadExfat {
public:
    // Empty when mounted; otherwise why not.
    QString montar(const QString &imagen, const QString &carpeta)
    {
        if (::geteuid() != 0)
            return QStringLiteral("only root can mount an exFAT image here");
        QDir().mkpath(carpeta);
        QByteArray dispositivo;
        if (!ejecutarOrden("truncate", {"-s", "16M", imagen}) || !ejecutarOrden("mkfs.exfat", {imagen})
            || !ejecutarOrden("losetup", {"-f", "--show", imagen}, &dispositivo))
            return QStringLiteral("exfatprogs or a loop device is missing");
        dispositivo_ = QString::fromLocal8Bit(dispositivo);
        if (!ejecutarOrden("mount.exfat-fuse", {dispositivo_, carpeta}))
            return QStringLiteral("FUSE cannot mount %1 here").arg(dispositivo_);
        carpeta_ = carpeta;
        return {};
    }
    ~UnidadExfat()
    {
        if (!carpeta_.isEmpty())
            ejecutarOrden("umount", {carpeta_});
        if (!dispositivo_.isEmpty())
            ejecutarOrden("losetup", {"-d", dispositivo_});
    }

private:
    QString dispositivo_;
    QString carpeta_;
};

} // namespace

class PruebaTareaPropios : public QObject {
    Q_OBJECT

    EntornoTarea e_;

    // propios_docs: 2,000 documents of 1 KiB, AB1.pdf to AB2000.pdf, enough lines to fill a pipe.
    Perfil perfilMuchos(const QString &nombre, const QString &destino)
    {
        Perfil p{nombre, "tarea_sqlite", destino};
        p.separar = false;
        p.sql = "SELECT nombre, doc FROM propios_docs ORDER BY id";
        return p;
    }

    static QStringList ficherosBajo(const QString &carpeta)
    {
        QStringList rutas;
        QDirIterator i(carpeta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (i.hasNext())
            rutas << i.next();
        rutas.sort();
        return rutas;
    }

    // The ruta of every row that says the document was written.
    static QStringList rutasEscritas(const QByteArray &manifiesto)
    {
        QStringList rutas;
        for (const QByteArray &fila : manifiesto.split('\n').mid(1)) {
            const QList<QByteArray> campos = fila.split(',');
            if (campos.size() == 8 && campos[3] == "extraido")
                rutas << QString::fromUtf8(campos[2]);
        }
        rutas.sort();
        return rutas;
    }

private slots:
    void initTestCase()
    {
        e_.preparar();
        EntornoTarea::crearSqlite(
            e_.ruta("docs.db"),
            "CREATE TABLE propios_docs (id INTEGER, nombre TEXT, doc BLOB);\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)\n"
            "INSERT INTO propios_docs SELECT i, 'AB' || i || '.pdf', randomblob(1024) FROM n;\n"
            "CREATE TABLE propios_nombres (id INTEGER, nombre TEXT, doc BLOB);\n"
            "INSERT INTO propios_nombres VALUES (1, 'TOLVENIR.INI', X'41'), (2, 'sql.txt', X'42');\n");
    }

    // --manifiesto and --log may name none of the program's files, by no spelling: the run does
    // not start, and the file is left as it was.
    void manifiestoOLogPropio_data()
    {
        QTest::addColumn<QString>("opcion");
        QTest::addColumn<QString>("ruta");  // under the profile folder
        QTest::addColumn<QString>("propio");
        QTest::newRow("manifest, settings file") << "--manifiesto" << "tolvenir.INI" << "tolvenir.INI";
        QTest::newRow("manifest, query by another spelling") << "--manifiesto" << "./sub/../sql.txt" << "sql.txt";
        QTest::newRow("log, query through a link") << "--log" << "enlace.txt" << "sql.txt";
        QTest::newRow("log, settings by a hard link") << "--log" << "duro.txt" << "tolvenir.INI";
        QTest::newRow("manifest, assignment list") << "--manifiesto" << "asignacion.txt" << "asignacion.txt";
        QTest::newRow("log, missing assignment list") << "--log" << "asignacion.txt" << "";
    }
    void manifiestoOLogPropio()
    {
        QFETCH(QString, opcion);
        QFETCH(QString, ruta);
        QFETCH(QString, propio);
        const QString nombre = QString("propio_%1").arg(QTest::currentDataTag()).replace(' ', '_').remove(',');
        const QString destino = e_.ruta(nombre + "_destino");
        QDir().mkpath(destino);
        const QString carpeta = e_.perfil(perfilMuchos(nombre, destino));
        QDir().mkpath(carpeta + "/sub");
        QVERIFY(QFile::link(carpeta + "/sql.txt", carpeta + "/enlace.txt"));
        QCOMPARE(::link(QFile::encodeName(carpeta + "/tolvenir.INI").constData(),
                        QFile::encodeName(carpeta + "/duro.txt").constData()),
                 0);
        if (propio.isEmpty())
            QVERIFY(QFile::remove(carpeta + "/asignacion.txt"));
        QStringList antes;
        for (const char *f : {"tolvenir.INI", "sql.txt", "asignacion.txt"})
            antes << QString(f) + ":" + QString::fromLatin1(leer(carpeta + "/" + f).toHex());
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", carpeta, opcion, carpeta + "/" + ruta};
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 2);
        QVERIFY2(r.errores.startsWith("Error: ") && r.errores.contains("es el fichero ")
                     && r.errores.contains("del propio programa"),
                 qPrintable(r.errores));
        QCOMPARE(r.lineas, QStringList());
        QStringList despues;
        for (const char *f : {"tolvenir.INI", "sql.txt", "asignacion.txt"})
            despues << QString(f) + ":" + QString::fromLatin1(leer(carpeta + "/" + f).toHex());
        QCOMPARE(despues, antes);
        QCOMPARE(entradas(destino), QStringList());
    }

    // The manifest may not be the run's own log either, whatever name reaches it.
    void manifiestoYLogElMismo()
    {
        const QString destino = e_.ruta("mismo_destino");
        QDir().mkpath(destino);
        const QString carpeta = e_.perfil(perfilMuchos("mismo", destino));
        const QString log = e_.ruta("mismo.log");
        escribir(log, "earlier line\r\n");
        QVERIFY(QFile::link(log, e_.ruta("mismo.csv")));
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", carpeta, "--log", log, "--manifiesto", e_.ruta("mismo.csv")};
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 2);
        QVERIFY2(r.errores.contains("es el fichero " + log), qPrintable(r.errores));
        QCOMPARE(leer(log), QByteArray("earlier line\r\n"));
        QCOMPARE(entradas(destino), QStringList());
    }

    // On a drive that ignores letter case, TOLVENIR.INI is the settings file and SQL.TXT the
    // query: a record by that name fails, and neither names the manifest.
    void unidadSinMayusculas_data()
    {
        QTest::addColumn<bool>("comoManifiesto");
        QTest::newRow("record TOLVENIR.INI") << false;
        QTest::newRow("manifest SQL.TXT") << true;
    }
    void unidadSinMayusculas()
    {
        QFETCH(bool, comoManifiesto);
        UnidadExfat unidad;
        const QString montaje = e_.ruta(QString("exfat_%1").arg(comoManifiesto));
        if (const QString motivo = unidad.montar(e_.ruta(QString("exfat_%1.img").arg(comoManifiesto)), montaje);
            !motivo.isEmpty())
            QSKIP(qPrintable("no exFAT drive: " + motivo));
        Perfil p{"x", "tarea_sqlite", std::nullopt};
        p.separar = false;
        p.reemplazar = true;
        p.sql = "SELECT nombre, doc FROM propios_nombres WHERE id = 1";
        // The profile itself lies on the drive: the destination is its folder.
        const QString carpeta = montaje + "/perfil";
        QDir().mkpath(carpeta);
        const QString origen = e_.perfil(p);
        for (const char *f : {"tolvenir.INI", "sql.txt", "asignacion.txt"})
            QVERIFY(QFile::copy(origen + "/" + f, carpeta + "/" + f));
        const QByteArray ini = leer(carpeta + "/tolvenir.INI");
        const QByteArray sql = leer(carpeta + "/sql.txt");
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", carpeta};
        if (comoManifiesto)
            l.argumentos << "--manifiesto" << carpeta + "/SQL.TXT";
        const Resultado r = e_.ejecutar(l);
        if (comoManifiesto) {
            QCOMPARE(r.estado, 2);
            QVERIFY2(r.errores.contains("del propio programa"), qPrintable(r.errores));
        } else {
            QCOMPARE(r.estado, 1);
            QCOMPARE(r.lineas.value(0),
                     "ERROR AL EXTRAER - " + carpeta + "//TOLVENIR.INI - Cannot create file " + carpeta
                         + "//TOLVENIR.INI: it is a file of Tolvenir itself (its settings, query, folder "
                           "assignment list, program, manifest or log), which an extraction never writes");
        }
        QCOMPARE(leer(carpeta + "/tolvenir.INI"), ini);
        QCOMPARE(leer(carpeta + "/sql.txt"), sql);
        QCOMPARE(entradas(carpeta), (QStringList{"asignacion.txt", "sql.txt", "tolvenir.INI"}));
    }

    // A second run given the manifest or the log of a run under way does not start; the first
    // run's file is whole when it ends.
    void unaEjecucionPorFichero_data()
    {
        QTest::addColumn<QString>("opcion");
        QTest::newRow("--manifiesto") << "--manifiesto";
        QTest::newRow("--log") << "--log";
    }
    void unaEjecucionPorFichero()
    {
        QFETCH(QString, opcion);
        const QString nombre = "una_" + opcion.mid(2);
        const QString fichero = e_.ruta(nombre + ".txt");
        const QString destino1 = e_.ruta(nombre + "_destino1");
        const QString destino2 = e_.ruta(nombre + "_destino2");
        QDir().mkpath(destino1);
        QDir().mkpath(destino2);
        Tuberia tuberia;
        Lanzamiento primera;
        primera.argumentos = QStringList{"--carpeta", e_.perfil(perfilMuchos(nombre + "1", destino1)),
                                         opcion, fichero};
        primera.enElHijo = tuberia.comoSalida();
        const std::unique_ptr<QProcess> p = e_.iniciar(primera);
        QVERIFY(p->waitForStarted());
        tuberia.cerrarEscritura();
        tuberia.esperarLlena(*p);
        QCOMPARE(p->state(), QProcess::Running);

        Lanzamiento segunda;
        segunda.argumentos = QStringList{"--carpeta", e_.perfil(perfilMuchos(nombre + "2", destino2)),
                                         opcion, fichero};
        const Resultado r2 = e_.ejecutar(segunda);
        QCOMPARE(r2.estado, 2);
        QVERIFY2(r2.errores.contains(fichero + " está en uso por otra ejecución"), qPrintable(r2.errores));
        QCOMPARE(entradas(destino2), QStringList());

        const QByteArray salida = tuberia.leerTodo();
        const Resultado r1 = EntornoTarea::recoger(*p);
        QCOMPARE(r1.estado, 0);
        const QByteArray contenido = leer(fichero);
        if (opcion == QLatin1String("--manifiesto")) {
            QVERIFY(contenido.startsWith(cabecera));
            QCOMPARE(rutasEscritas(contenido), ficherosBajo(destino1));
            QCOMPARE(contenido.count('\n'), 2001);
        } else {
            QCOMPARE(contenido, QString::fromUtf8(salida).replace("\n", "\r\n").toUtf8());
        }
        QCOMPARE(ficherosBajo(destino1).size(), 2000);
    }

    // A copy that cannot be made (the assigned folder takes no file of this user) says why on
    // standard error and in the summary, and fails the run; its log line is the usual one. A
    // copy already standing there is no failure of the run.
    void copiaFallida_data()
    {
        QTest::addColumn<bool>("yaHabiaCopia");
        QTest::newRow("folder not writable") << false;
        QTest::newRow("copy already there") << true;
    }
    void copiaFallida()
    {
        QFETCH(bool, yaHabiaCopia);
        const QString nombre = QString("copia_fallida_%1").arg(yaHabiaCopia);
        const QString destino = e_.ruta(nombre + "_destino");
        const QString copias = e_.ruta(nombre + "_copias");
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfilSinCopia(nombre)};
        if (yaHabiaCopia) {
            deNadie(copias, 0755);
            escribir(copias + "/AB1.pdf", "earlier");
        }
        l.comoNadie = true;
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.lineas, (QStringList{"EXTRAÍDO - " + destino + "/AB/AB1.pdf",
                                        "ERROR AL COPIAR EL FICHERO - " + destino + "/AB/AB1.pdf A " + copias
                                            + "/AB1.pdf"}));
        if (yaHabiaCopia) {
            QCOMPARE(r.estado, 0);
            QCOMPARE(r.errores, QString());
            QCOMPARE(leer(copias + "/AB1.pdf"), QByteArray("earlier"));
            return;
        }
        QCOMPARE(r.estado, 1);
        const QString motivo = "Cannot copy file " + destino + "/AB/AB1.pdf to " + copias
                               + "/AB1.pdf: Permission denied";
        QCOMPARE(r.errores, "Error al copiar: " + motivo + "\n");
        QVERIFY2(r.resumen.contains("Copias que no se pudieron hacer:") && r.resumen.contains("  " + motivo),
                 qPrintable(r.resumen.join('\n')));
        QCOMPARE(entradas(copias), QStringList());
    }

    // A destination folder given relative to the working folder gives absolute paths in the
    // manifest, which --verificar then checks from anywhere; with --destino it lists the files
    // there that no row names.
    void manifiestoAbsolutoYSobrantes()
    {
        const QString trabajo = e_.ruta("relativo_trabajo");
        QDir().mkpath(trabajo + "/salida");
        Perfil p{"relativo", "tarea_sqlite", QStringLiteral("salida")};
        const QString manifiesto = e_.ruta("relativo.csv");
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(p), "--manifiesto", manifiesto};
        l.carpetaTrabajo = trabajo;
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 0);
        const QByteArray filas = leer(manifiesto);
        QVERIFY2(filas.contains("\r\n1,AB1.pdf," + QFile::encodeName(trabajo) + "/salida/AB/AB1.pdf,extraido,"),
                 filas.constData());

        Lanzamiento verificar;
        verificar.argumentos = QStringList{"--verificar", manifiesto};
        verificar.carpetaTrabajo = e_.ruta("odbc");
        QCOMPARE(e_.ejecutar(verificar).estado, 0);

        escribir(trabajo + "/salida/AB/extra.pdf", "not from the run");
        verificar.argumentos << "--destino" << trabajo + "/salida";
        const Resultado v = e_.ejecutar(verificar);
        QCOMPARE(v.estado, 1);
        QCOMPARE(v.lineas.value(0), "SOBRA - " + trabajo + "/salida/AB/extra.pdf");
        QVERIFY2(v.lineas.value(1).endsWith("; sobran en " + trabajo + "/salida: 1."), qPrintable(v.lineas.value(1)));
    }

    // Ctrl+C reaches the whole pipeline, so the reader of the run's output is gone: the run
    // still stops as asked, and every document written has its row.
    void paradaConLaSalidaCerrada_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void paradaConLaSalidaCerrada()
    {
        QFETCH(int, senal);
        const QString nombre = QString("parada_%1").arg(senal);
        const QString destino = e_.ruta(nombre + "_destino");
        QDir().mkpath(destino);
        const QString manifiesto = e_.ruta(nombre + ".csv");
        Tuberia tuberia;
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(perfilMuchos(nombre, destino)), "--manifiesto",
                                   manifiesto};
        l.enElHijo = tuberia.comoSalida();
        const std::unique_ptr<QProcess> p = e_.iniciar(l);
        QVERIFY(p->waitForStarted());
        tuberia.cerrarEscritura();
        tuberia.esperarLlena(*p);
        QCOMPARE(p->state(), QProcess::Running);
        ::kill(p->processId(), senal);
        esperarEntregada(p->processId(), senal);
        tuberia.cerrarLectura();
        const Resultado r = EntornoTarea::recoger(*p);
        QCOMPARE(r.estado, 128 + senal);
        const QStringList escritos = ficherosBajo(destino);
        QVERIFY(escritos.size() > 0 && escritos.size() < 2000);
        QCOMPARE(rutasEscritas(leer(manifiesto)), escritos);
    }
};

QTEST_GUILESS_MAIN(PruebaTareaPropios)
#include "pruebaTareaPropios.moc"
