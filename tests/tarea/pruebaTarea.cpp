// tolvenir-tarea as a process: the settings, query and assignment table of a profile folder,
// documents from SQLite (and PostgreSQL when the test environment provides it) through ODBC.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "comun/motoresPrueba.h"

namespace {

struct Resultado {
    int estado = -1;
    QStringList lineas;
    QString errores;
};

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(ruta));
}

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool hayPostgres()
{
    return qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO");
}

} // namespace

class PruebaTarea : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString odbc_;

    // A profile folder as the window leaves it: tolvenir.INI (Windows-1252, CR LF), sql.txt
    // and asignacion.txt.
    QString perfil(const QString &nombre, const QString &dsn, const QString &destino,
                   const QByteArray &extraIni = {})
    {
        const QString carpeta = tmp_.filePath(nombre);
        QDir().mkpath(carpeta);
        QByteArray ini = "[Extraer documentos]\r\nCampo LOB=doc\r\nNombre campo LOB="
                         + QFile::encodeName(destino)
                         + "\r\nSeparar documentos=1\r\nPosici\xf3n inicial=1\r\nN\xba caracteres=2\r\n"
                           "[BD]\r\nCampo nombre documento=nombre\r\n"
                           "[Base datos]\r\nNombre ODBC="
                         + dsn.toUtf8() + "\r\nNombre Base Datos=bd\r\n" + extraIni;
        escribir(carpeta + "/tolvenir.INI", ini);
        escribir(carpeta + "/sql.txt", "SELECT nombre, doc\r\nFROM tarea_docs ORDER BY id");
        escribir(carpeta + "/asignacion.txt",
                 "AB=" + QFile::encodeName(tmp_.filePath(nombre + "_copias_ab")) + "\r\n");
        return carpeta;
    }

    Resultado ejecutar(const QStringList &argumentos, const QString &programa = TOLVENIR_TAREA)
    {
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("ODBCSYSINI", odbc_);
        entorno.insert("ODBCINI", odbc_ + "/odbc.ini");
        p.setProcessEnvironment(entorno);
        p.start(programa, argumentos);
        p.waitForFinished(120000);
        Resultado r;
        r.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lineas = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        r.errores = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    void crearSqlite(const QString &ruta, const QString &sql)
    {
        QProcess p;
        p.start("sqlite3", {ruta});
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
    }

    void crearPostgres(const QString &sql)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PGPASSWORD", qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
        p.setProcessEnvironment(e);
        p.start("psql", {"-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                         qEnvironmentVariable("TOLVENIR_PG_PUERTO"), "-U",
                         qEnvironmentVariable("TOLVENIR_PG_USUARIO"), "-d",
                         qEnvironmentVariable("TOLVENIR_PG_BASE")});
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        odbc_ = tmp_.filePath("odbc");
        QDir().mkpath(odbc_);
        escribir(odbc_ + "/odbcinst.ini", driversOdbc());
        QByteArray ini = "[tarea_sqlite]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(tmp_.filePath("docs.db")) + "\n\n";
        if (hayPostgres())
            ini += QStringLiteral("[tarea_pg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                                  "Port=%1\nDatabase=%2\n")
                       .arg(qEnvironmentVariable("TOLVENIR_PG_PUERTO"), qEnvironmentVariable("TOLVENIR_PG_BASE"))
                       .toUtf8();
        escribir(odbc_ + "/odbc.ini", ini);
        const QString filas = "INSERT INTO tarea_docs VALUES (1, 'AB1.pdf', X'00FF10'), (2, 'dir/CD2.pdf', NULL), "
                              "(3, 'AB3.pdf', X'');\n";
        crearSqlite(tmp_.filePath("docs.db"),
                    "CREATE TABLE tarea_docs (id INTEGER, nombre TEXT, doc BLOB);\n" + filas);
        if (hayPostgres())
            crearPostgres("DROP TABLE IF EXISTS tarea_docs;\nCREATE TABLE tarea_docs (id integer, nombre text, doc bytea);\n"
                          + QString(filas).replace("X'00FF10'", "'\\x00ff10'").replace("X''", "''"));
    }

    void ejecucionCompleta_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("sqlite") << "tarea_sqlite";
        QTest::newRow("postgresql") << "tarea_pg";
    }

    // The same lines the window's run appends to its log pane, the same files, and --log.
    void ejecucionCompleta()
    {
        QFETCH(QString, dsn);
        if (dsn == QLatin1String("tarea_pg") && !hayPostgres()) {
            if (qEnvironmentVariableIsSet("TOLVENIR_EXIGIR_PG"))
                QFAIL("PostgreSQL is required but the test environment has none");
            QSKIP("no PostgreSQL in this environment");
        }
        const QString nombre = QString("completa_") + QTest::currentDataTag();
        const QString destino = tmp_.filePath(nombre + "_destino");
        QDir().mkpath(destino);
        QDir().mkpath(tmp_.filePath(nombre + "_copias_ab"));
        QByteArray credenciales;
        if (dsn == QLatin1String("tarea_pg"))
            credenciales = "Usuario=" + qgetenv("TOLVENIR_PG_USUARIO") + "\r\nContrase\xf1" "a="
                           + qgetenv("TOLVENIR_PG_CONTRASENA") + "\r\n";
        const QString carpeta = perfil(nombre, dsn, destino, credenciales);
        const QString log = tmp_.filePath(nombre + ".log");
        escribir(log, "l\xednea anterior\r\n");

        const Resultado r = ejecutar({"--carpeta", carpeta, "--log", log});
        // The test server's login is a superuser, which a read-only transaction cannot stop.
        const QString aviso = dsn == QLatin1String("tarea_pg")
                                  ? "Aviso: el usuario " + qEnvironmentVariable("TOLVENIR_PG_USUARIO")
                                        + " es superusuario de PostgreSQL"
                                  : QString();
        QVERIFY2(aviso.isEmpty() ? r.errores.isEmpty() : r.errores.startsWith(aviso), qPrintable(r.errores));
        QCOMPARE(r.errores.count(QLatin1Char('\n')), aviso.isEmpty() ? 0 : 1);
        QCOMPARE(r.estado, 0);
        const QString ab = tmp_.filePath(nombre + "_copias_ab") + "/";
        const QStringList esperadas{
            "EXTRAÍDO - " + destino + "/AB/AB1.pdf",
            "EL FICHERO - " + destino + "/AB/AB1.pdf HA SIDO COPIADO CORRRECTAMENTE A " + ab + "AB1.pdf",
            "REGISTRO SIN DOCUMENTO - CD2.pdf",
            "ERROR AL COPIAR - " + destino + "/CD/CD2.pdf EN ",
            "EXTRAÍDO - " + destino + "/AB/AB3.pdf",
            "EL FICHERO - " + destino + "/AB/AB3.pdf HA SIDO COPIADO CORRRECTAMENTE A " + ab + "AB3.pdf",
        };
        QCOMPARE(r.lineas, esperadas);
        QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
        QCOMPARE(leer(ab + "AB3.pdf"), QByteArray());
        QVERIFY(!QFile::exists(destino + "/CD/CD2.pdf"));
        QCOMPARE(leer(log), "l\xednea anterior\r\n" + esperadas.join("\r\n").toLatin1() + "\r\n");
        // It never writes the window's files.
        QVERIFY(!leer(carpeta + "/tolvenir.INI").contains("Reemplazar"));
    }

    void registroQueFallaTerminaConUno()
    {
        const QString destino = tmp_.filePath("falla_destino");
        QDir().mkpath(destino + "/AB/AB1.pdf");  // a folder where the document must go
        const QString carpeta = perfil("falla", "tarea_sqlite", destino);
        const Resultado r = ejecutar({"--carpeta", carpeta});
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.lineas.size(), 1);
        QVERIFY2(r.lineas.first().startsWith("ERROR AL EXTRAER - " + destino + "/AB/AB1.pdf - "),
                 qPrintable(r.lineas.first()));
        QVERIFY(r.errores.startsWith("Error: "));
    }

    void faltaSqlTxt()
    {
        const QString carpeta = perfil("sin_sql", "tarea_sqlite", tmp_.filePath("sin_sql_destino"));
        QFile::remove(carpeta + "/sql.txt");
        const Resultado r = ejecutar({"--carpeta", carpeta});
        QCOMPARE(r.estado, 1);
        QVERIFY2(r.errores.contains("sql.txt"), qPrintable(r.errores));
        QVERIFY(r.lineas.isEmpty());
    }

    // Without --carpeta it reads the files beside itself.
    void carpetaPropia()
    {
        const QString destino = tmp_.filePath("propia_destino");
        QDir().mkpath(destino + "/AB");
        const QString carpeta = perfil("propia", "tarea_sqlite", destino);
        QVERIFY(QFile::copy(TOLVENIR_TAREA, carpeta + "/tolvenir-tarea"));
        QFile(carpeta + "/tolvenir-tarea").setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        const Resultado r = ejecutar({}, carpeta + "/tolvenir-tarea");
        QCOMPARE(r.estado, 0);
        QCOMPARE(r.lineas.size(), 6);
        QVERIFY(QFile::exists(destino + "/AB/AB3.pdf"));
    }

    void usoIncorrecto_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("estado");
        QTest::newRow("desconocido") << QStringList{"--nada"} << 2;
        QTest::newRow("carpeta sin valor") << QStringList{"--carpeta"} << 2;
        QTest::newRow("log sin valor") << QStringList{"--log"} << 2;
        QTest::newRow("ayuda") << QStringList{"--help"} << 0;
        QTest::newRow("version") << QStringList{"--version"} << 0;
    }

    void usoIncorrecto()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, estado);
        const Resultado r = ejecutar(argumentos);
        QCOMPARE(r.estado, estado);
        if (estado == 2)
            QVERIFY(r.errores.contains("Uso: tolvenir-tarea"));
    }
};

QTEST_GUILESS_MAIN(PruebaTarea)
#include "pruebaTarea.moc"
