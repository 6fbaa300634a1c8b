// Runs without a desktop session, as cron or ssh give them: tolvenir-tarea says that the
// password store cannot be reached before the connection's own error, and neither it nor the
// window starts a message bus (dbus-launch) or a keyring daemon that would outlive them.

#include "entornoTarea.h"

#include <QUuid>

class PruebaTareaSinSesion : public QObject {
    Q_OBJECT

    EntornoTarea e_;

    // The environment of a run with no session bus at all: no address, nothing at
    // $XDG_RUNTIME_DIR/bus, but an X display, so GLib would autolaunch one. The dbus-launch
    // found first in PATH only leaves a mark.
    QProcessEnvironment sinSesion(const QString &marca) const
    {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.remove("DBUS_SESSION_BUS_ADDRESS");
        entorno.insert("XDG_RUNTIME_DIR", e_.ruta("runtime"));
        entorno.insert("DISPLAY", ":97");
        entorno.insert("PATH", e_.ruta("falsos") + ":" + entorno.value("PATH"));
        entorno.insert("TOLVENIR_MARCA_PRUEBA", marca);
        entorno.insert("ODBCSYSINI", e_.ruta("odbc"));
        entorno.insert("ODBCINI", e_.ruta("odbc/odbc.ini"));
        return entorno;
    }

    Resultado ejecutar(const QString &programa, const QStringList &argumentos,
                       const QProcessEnvironment &entorno) const
    {
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.start(programa, argumentos);
        return EntornoTarea::recoger(p);
    }

    // Processes still running that carry the run's mark in their environment.
    static QStringList conMarca(const QString &marca)
    {
        QStringList procesos;
        const QByteArray buscada = "TOLVENIR_MARCA_PRUEBA=" + marca.toUtf8();
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile entorno("/proc/" + pid + "/environ");
            if (!pid.toInt() || !entorno.open(QIODevice::ReadOnly))
                continue;
            if (entorno.readAll().split('\0').contains(buscada))
                procesos << pid + " " + QString::fromUtf8(leer("/proc/" + pid + "/comm")).trimmed();
        }
        return procesos;
    }

private slots:
    void initTestCase()
    {
        // Servers that are not there (port 1): the connection fails, after the warning.
        e_.preparar("[servidor_sin_clave]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=1\n"
                    "Database=x\n\n"
                    "[servidor_con_clave]\nDriver=MariaDB\nServer=127.0.0.1\nPort=1\nPassword=propia\n\n"
                    "[sin_controlador]\nDriver=PostgreSQL antiguo\nServername=127.0.0.1\n\n");
        QDir().mkpath(e_.ruta("runtime"));
        QDir().mkpath(e_.ruta("falsos"));
        for (const char *programa : {"dbus-launch", "gnome-keyring-daemon"}) {
            const QString ruta = e_.ruta("falsos/") + programa;
            escribir(ruta, "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/lanzados\"\nexit 1\n");
            QFile::setPermissions(ruta, QFile::permissions(ruta) | QFileDevice::ExeOwner);
        }
        // The trap catches an autolaunch here: GLib's own tool falls into it.
        const QString marca = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcess control;
        control.setProcessEnvironment(sinSesion(marca));
        control.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                "/", "--method", "org.freedesktop.DBus.GetId"});
        control.waitForFinished(60000);
        if (!QFile::exists(e_.ruta("falsos/lanzados")))
            QSKIP("GLib does not autolaunch a session bus here: nothing to prevent");
        QFile::remove(e_.ruta("falsos/lanzados"));
    }

    // Without the store, a password that only it could give is missing: the run says so, with
    // the store's reason, before the connection fails. A password in the settings file or in
    // the data source, a file database, or a data source that is not defined (whose own
    // error says so) needs no word about the store.
    void avisoSinAlmacen_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QByteArray>("baseDatos");
        QTest::addColumn<bool>("aviso");
        QTest::addColumn<int>("estado");
        QTest::newRow("fallo sin contraseña") << "servidor_sin_clave" << QByteArray() << true << 1;
        QTest::newRow("fallo con la del fichero")
            << "servidor_sin_clave" << QByteArray("Contrase\xf1" "a=plana\r\n") << false << 1;
        QTest::newRow("fallo con la del origen") << "servidor_con_clave" << QByteArray() << false << 1;
        QTest::newRow("origen sin definir") << "no_existe" << QByteArray() << false << 1;
        QTest::newRow("controlador sin registrar") << "sin_controlador" << QByteArray() << false << 1;
        QTest::newRow("sin contraseña que pedir") << "tarea_sqlite" << QByteArray() << false << 0;
    }
    void avisoSinAlmacen()
    {
        QFETCH(QString, dsn);
        QFETCH(QByteArray, baseDatos);
        QFETCH(bool, aviso);
        QFETCH(int, estado);
        static int caso = 0;
        const QString nombre = "aviso_" + QString::number(++caso);
        QDir().mkpath(e_.ruta(nombre + "_destino"));
        Perfil p{nombre, dsn, e_.ruta(nombre + "_destino")};
        p.baseDatos = baseDatos;
        const QString carpeta = e_.perfil(p);
        for (const QString &bus : {QStringLiteral("sin"), QStringLiteral("roto")}) {
            QProcessEnvironment entorno = sinSesion(QStringLiteral("x"));
            if (bus == QLatin1String("roto"))
                entorno.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + e_.ruta("no-hay-bus"));
            const Resultado r = ejecutar(TOLVENIR_TAREA, {"--carpeta", carpeta}, entorno);
            QCOMPARE(r.estado, estado);
            if (!aviso) {
                QCOMPARE(r.avisos, QStringList());
                continue;
            }
            QCOMPARE(r.avisos.size(), 1);
            const QString &linea = r.avisos.first();
            QVERIFY2(linea.startsWith("Aviso: No se pudo leer la contraseña del almacén seguro: ")
                         && linea.endsWith("; guárdela en el fichero de ajustes o en el origen de datos."),
                     qPrintable(linea));
            // The store's reason is in it.
            QVERIFY2(linea.size() > int(strlen("Aviso: No se pudo leer la contraseña del almacén seguro: ; "
                                               "guárdela en el fichero de ajustes o en el origen de datos.")) + 3,
                     qPrintable(linea));
            QVERIFY2(r.errores.startsWith("Error: "), qPrintable(r.errores));
        }
    }

    // Without a display the window's program says so in one line and ends with 1, not with
    // Qt's abort; its help and version need none.
    void sinPantalla_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("pantalla");  // DISPLAY
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("salida");      // part of standard output
        QTest::addColumn<QString>("error");       // part of the one line of standard error
        QTest::newRow("sin DISPLAY") << QStringList{} << QString() << 1 << QString() << "no hay pantalla gráfica";
        QTest::newRow("DISPLAY sin servidor") << QStringList{} << ":97" << 1 << QString() << "DISPLAY=:97";
        QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << "Uso: tolvenir" << QString();
        QTest::newRow("--version") << QStringList{"--version"} << QString() << 0 << "tolvenir 0." << QString();
    }
    void sinPantalla()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, pantalla);
        QFETCH(int, estado);
        QFETCH(QString, salida);
        QFETCH(QString, error);
        QProcessEnvironment entorno = sinSesion(QStringLiteral("x"));
        entorno.remove("QT_QPA_PLATFORM");
        entorno.remove("WAYLAND_DISPLAY");
        entorno.remove("DISPLAY");
        if (!pantalla.isEmpty())
            entorno.insert("DISPLAY", pantalla);
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.start(TOLVENIR, argumentos);
        QVERIFY(p.waitForFinished(60000));
        const QString fuera = QString::fromUtf8(p.readAllStandardOutput());
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), estado);
        QVERIFY2(fuera.contains(salida), qPrintable(fuera));
        if (error.isEmpty()) {
            QCOMPARE(errores, QString());
        } else {
            QVERIFY2(errores.contains(error) && errores.count(QLatin1Char('\n')) == 1, qPrintable(errores));
            QVERIFY2(errores.contains("tolvenir-tarea"), qPrintable(errores));
        }
    }

    // Neither program tries dbus-launch, and nothing it started is left running.
    void nadaQueSobreviva_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("segundos");  // the window runs until stopped
        QTest::newRow("tolvenir-tarea") << QString(TOLVENIR_TAREA) << QStringList{"--carpeta", "<c>"} << 0;
        QTest::newRow("tolvenir") << QString(TOLVENIR) << QStringList{} << 3;
    }
    void nadaQueSobreviva()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(int, segundos);
        QFile::remove(e_.ruta("falsos/lanzados"));
        const QString nombre = "sobrevive_" + QString::number(segundos);
        QDir().mkpath(e_.ruta(nombre + "_destino"));
        const QString carpeta = e_.perfil(Perfil{nombre, "no_existe", e_.ruta(nombre + "_destino")});
        const QString marca = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcessEnvironment entorno = sinSesion(marca);
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        entorno.insert("XDG_CONFIG_HOME", e_.ruta(nombre + "_config"));
        // The window reads the settings of its own folder: put it beside a copy of them.
        QString ejecutable = programa;
        if (segundos > 0) {
            ejecutable = carpeta + "/tolvenir";
            QVERIFY(QFile::copy(programa, ejecutable));
        }
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.start(ejecutable, argumentos.replaceInStrings("<c>", carpeta));
        QVERIFY(p.waitForStarted());
        if (segundos > 0) {
            // Long enough to load its settings, the password among them.
            QVERIFY(!p.waitForFinished(segundos * 1000));
            p.terminate();
        }
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(!QFile::exists(e_.ruta("falsos/lanzados")), leer(e_.ruta("falsos/lanzados")).constData());
        QCOMPARE(conMarca(marca), QStringList());
    }
};

QTEST_GUILESS_MAIN(PruebaTareaSinSesion)
#include "pruebaTareaSinSesion.moc"
