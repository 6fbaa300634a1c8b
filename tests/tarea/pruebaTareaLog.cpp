// tolvenir-tarea --log: whole lines appended in UTF-8, never a rewrite, and a log that cannot
// be written named as such; on standard output, the lines waiting go out before any message
// on standard error.

#include "entornoTarea.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <csignal>
#include <sys/resource.h>

class PruebaTareaLog : public QObject {
    Q_OBJECT

    EntornoTarea e_;

    QString perfilSimple(const QString &nombre, const QString &dsn = QStringLiteral("tarea_sqlite"))
    {
        const QString destino = e_.ruta(nombre + "_destino");
        QDir().mkpath(destino);
        Perfil p{nombre, dsn, destino};
        p.separar = false;
        return e_.perfil(p);
    }

private slots:
    void initTestCase()
    {
        // Names outside Windows-1252, so every line of these runs needs UTF-8.
        e_.preparar("[tarea_muchos]\nDriver=SQLite3\nDatabase="
                    + QFile::encodeName(e_.ruta("muchos.db")) + "\n");
        EntornoTarea::crearSqlite(e_.ruta("muchos.db"),
                                  "CREATE TABLE tarea_docs (id INTEGER, nombre TEXT, doc BLOB);\n"
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)\n"
                                  "INSERT INTO tarea_docs SELECT i, printf('文档%03d.pdf', i), X'01' FROM n;\n");
    }

    // Two runs append to one log, one after the other (at once, the second does not start):
    // every line of both is there, whole, after what the file held, which is never rewritten.
    void dosEjecucionesEnUnLog()
    {
        const QString log = e_.ruta("compartido.log");
        const QByteArray anterior("l\xednea anterior\r\n");
        escribir(log, anterior);
        const ino_t inodo = estadoDe(log).st_ino;
        QStringList esperadas;
        for (const char *nombre : {"primera", "segunda"}) {
            Lanzamiento l;
            l.argumentos = QStringList{"--carpeta", perfilSimple(nombre, "tarea_muchos"), "--log", log};
            const Resultado r = e_.ejecutar(l);
            QCOMPARE(r.errores, QString());
            QCOMPARE(r.estado, 0);
            QCOMPARE(r.lineas.size(), 800);
            esperadas += r.lineas;
        }
        const QByteArray bytes = leer(log);
        QVERIFY(bytes.startsWith(anterior));
        QVERIFY(bytes.endsWith("\r\n"));
        QStringList escritas = QString::fromUtf8(bytes.mid(anterior.size())).split("\r\n");
        escritas.removeLast();
        QCOMPARE(escritas.size(), esperadas.size());
        QCOMPARE(QSet<QString>(escritas.begin(), escritas.end()),
                 QSet<QString>(esperadas.begin(), esperadas.end()));
        QCOMPARE(estadoDe(log).st_ino, inodo);
    }

    // The log cannot take the line: that is what the message says; the record that was
    // extracted is not blamed for it, and no part of the line is left in the log.
    void logQueNoSePuedeEscribir_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("causa");
        QTest::newRow("full disk") << "/dev/full" << "no queda espacio en el disco";
        QTest::newRow("size limit in mid-line") << e_.ruta("limitado.log") << QString::fromLocal8Bit(strerror(EFBIG));
    }
    void logQueNoSePuedeEscribir()
    {
        QFETCH(QString, log);
        QFETCH(QString, causa);
        const QString carpeta = perfilSimple(QString("lleno_") + QString(QTest::currentDataTag()).replace(' ', '_'));
        const QByteArray anterior(100, 'x');
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", carpeta, "--log", log};
        if (!log.startsWith("/dev/")) {
            escribir(log, anterior);
            // The file may grow by less than the first line: the write stops in its middle.
            l.enElHijo = [] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limite{120, 120};
                ::setrlimit(RLIMIT_FSIZE, &limite);
            };
        }
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.errores,
                 QStringLiteral("Error: No se pudo escribir en el fichero de log %1: %2.\n").arg(log, causa));
        QCOMPARE(r.lineas, QStringList{"EXTRAÍDO - " + e_.ruta(QFileInfo(carpeta).fileName() + "_destino") + "/AB1.pdf"});
        if (!log.startsWith("/dev/"))
            QCOMPARE(leer(log), anterior);
    }

    // Where standard output and error meet (2>&1), a message comes after the log lines of the
    // record it is about: a copy that cannot be made (the copies' folder takes no file of this
    // user), a log that cannot take the line.
    void salidaAntesQueErrores_data()
    {
        QTest::addColumn<bool>("copiaFallida");
        QTest::addColumn<QString>("ultimaLinea");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("copy failed") << true << "ERROR AL COPIAR EL FICHERO - " << "Error al copiar: ";
        QTest::newRow("log failed") << false << "EXTRAÍDO - " << "Error: No se pudo escribir en el fichero de log";
    }
    void salidaAntesQueErrores()
    {
        QFETCH(bool, copiaFallida);
        QFETCH(QString, ultimaLinea);
        QFETCH(QString, mensaje);
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfilSinCopia(QString("orden_%1").arg(copiaFallida))};
        if (!copiaFallida)
            l.argumentos += QStringList{"--log", "/dev/full"};
        l.comoNadie = true;
        l.unaSalida = true;
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.estado, 1);
        const auto primera = [&r](const QString &inicio) {
            return std::find_if(r.lineas.begin(), r.lineas.end(),
                                [&inicio](const QString &l) { return l.startsWith(inicio); });
        };
        const auto linea = primera(ultimaLinea);
        QVERIFY2(linea != r.lineas.end() && primera(mensaje) > linea, qPrintable(r.lineas.join('\n')));
    }
};

QTEST_GUILESS_MAIN(PruebaTareaLog)
#include "pruebaTareaLog.moc"
