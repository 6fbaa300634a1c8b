// Where the window and tolvenir-tarea keep their settings when the program is installed in a
// folder the user cannot write (a system folder owned by root). Permissions do not stop root,
// so the window (ayudanteVentana) and tolvenir-tarea are run as "nobody".
#include "comun/entornoOdbcPruebas.h"
#include "comun/ficherosPrueba.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Salida {
    QMap<QString, QString> valores;  // what the window printed, by name
    QStringList fallos;              // the boxes it showed
    QStringList lineas;              // tolvenir-tarea's log lines
    QString errores;
    int estado = -1;
};

void deNadie(const QString &ruta, mode_t modo)
{
    const QByteArray r = QFile::encodeName(ruta);
    const passwd *nadie = ::getpwnam("nobody");
    const group *grupo = ::getgrnam("nogroup");
    if (!nadie || !grupo || ::chown(r.constData(), nadie->pw_uid, grupo->gr_gid) != 0
        || ::chmod(r.constData(), modo) != 0)
        qFatal("cannot hand %s to nobody", r.constData());
}

// Settings that extract t's one document into destino.
QByteArray iniSqlite(const QString &destino)
{
    return "[Extraer documentos]\r\nCampo LOB=doc\r\nNombre campo LOB=" + QFile::encodeName(destino)
           + "\r\n[BD]\r\nCampo nombre documento=nombre\r\n[Base datos]\r\nNombre ODBC=carpeta_sqlite\r\n"
             "Nombre Base Datos=bd\r\n";
}

ino_t inodo(const QString &ruta)
{
    struct stat datos {};
    return ::stat(QFile::encodeName(ruta).constData(), &datos) == 0 ? datos.st_ino : 0;
}

} // namespace

class PruebaCarpetaAjustes : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    QString ruta(const QString &nombre) const { return tmp_.filePath(nombre); }

    // A folder as a package installs it: root's, which other users may only read.
    QString carpetaDelSistema(const QString &nombre)
    {
        const QString carpeta = ruta(nombre);
        QDir().mkpath(carpeta);
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
        return carpeta;
    }

    QString carpetaDeNadie(const QString &nombre)
    {
        const QString carpeta = ruta(nombre);
        QDir().mkpath(carpeta);
        deNadie(carpeta, 0755);
        return carpeta;
    }

    Salida comoNadie(const QString &programa, const QStringList &argumentos, const QString &configuracion,
                     bool nadie = true, const QString &errorAlCerrar = {})
    {
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        if (!errorAlCerrar.isEmpty())
            entorno.insert("AYUDANTE_ERROR_AL_CERRAR", errorAlCerrar);
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        entorno.insert("XDG_CONFIG_HOME", configuracion);
        entorno.insert("XDG_RUNTIME_DIR", ruta("runtime"));
        entorno.insert("HOME", "/nonexistent");
        // No protected password store for this user.
        entorno.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ruta("sin-bus"));
        entorno.insert("ODBCSYSINI", ruta("odbc"));
        entorno.insert("ODBCINI", ruta("odbc/odbc.ini"));
        p.setProcessEnvironment(entorno);
        if (nadie)
            p.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", programa}
                                   + argumentos);
        else
            p.start(programa, argumentos);
        p.waitForFinished(120000);
        Salida s;
        s.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.errores = QString::fromUtf8(p.readAllStandardError());
        for (const QString &linea : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const qsizetype igual = linea.indexOf('=');
            if (programa != QLatin1String(AYUDANTE_VENTANA) || igual < 0)
                s.lineas << linea;
            else if (linea.startsWith("fallo="))
                s.fallos << linea.mid(igual + 1);
            else
                s.valores.insert(linea.left(igual), linea.mid(igual + 1));
        }
        return s;
    }

    Salida ventana(const QString &carpeta, const QString &configuracion, const QString &sql = {},
                   bool nadie = true)
    {
        QStringList argumentos{carpeta};
        if (!sql.isEmpty())
            argumentos << sql;
        return comoNadie(AYUDANTE_VENTANA, argumentos, configuracion, nadie);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        QVERIFY(QFile::setPermissions(tmp_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther));
        deNadie(carpetaDeNadie("runtime"), 0700);
        QDir().mkpath(ruta("odbc"));
        escribir(ruta("odbc/odbcinst.ini"), driversOdbc());
        escribir(ruta("odbc/odbc.ini"),
                 "[carpeta_sqlite]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(ruta("docs.db")) + "\n");
        QString error;
        QVERIFY2(ejecutarEnSqlite(ruta("docs.db"),
                                  "CREATE TABLE t (nombre TEXT, doc BLOB);\n"
                                  "INSERT INTO t VALUES ('a.pdf', X'41');\n",
                                  error),
                 qPrintable(error));
    }

    // The folder takes no new file, but the user may write its three files: they are written
    // where they stand. With no password store, the plain password in the file stays there.
    void ficherosEscribiblesEnUnaCarpetaDelSistema()
    {
        const QString sistema = carpetaDelSistema("sistema_con_ficheros");
        const QString configuracion = carpetaDeNadie("configuracion_sin_usar");
        escribir(sistema + "/tolvenir.INI", "[Base datos]\r\nNombre ODBC=dsn_sistema\r\nContrase\xf1" "a=plana\r\n");
        escribir(sistema + "/sql.txt", "SELECT 1");
        escribir(sistema + "/asignacion.txt", "A=/x\r\n");
        for (const char *fichero : {"/tolvenir.INI", "/sql.txt", "/asignacion.txt"})
            deNadie(sistema + fichero, 0644);
        const ino_t ini = inodo(sistema + "/tolvenir.INI");

        const Salida s = ventana(sistema, configuracion, "SELECT 2");
        QCOMPARE(s.fallos, QStringList());
        QCOMPARE(s.valores.value("sql"), QStringLiteral("SELECT 1"));
        QCOMPARE(s.valores.value("odbc"), QStringLiteral("dsn_sistema"));
        QCOMPARE(s.valores.value("contrasena"), QStringLiteral("plana"));
        QCOMPARE(s.valores.value("cerrada"), QStringLiteral("1"));
        QCOMPARE(leer(sistema + "/sql.txt"), QByteArray("SELECT 2"));
        QCOMPARE(leer(sistema + "/asignacion.txt"), QByteArray("A=/x\r\n"));
        const QByteArray ajustes = leer(sistema + "/tolvenir.INI");
        QVERIFY2(ajustes.contains("Nombre ODBC=dsn_sistema\r\n") && ajustes.contains("Contrase\xf1" "a=plana\r\n")
                     && ajustes.contains("Tama\xf1o de cach\xe9 BLOB=100000\r\n"),
                 ajustes.constData());
        QCOMPARE(inodo(sistema + "/tolvenir.INI"), ini);
        QCOMPARE(entradas(sistema), (QStringList{"asignacion.txt", "sql.txt", "tolvenir.INI"}));
        QCOMPARE(entradas(configuracion), QStringList());
    }

    // Nothing to write in the folder at all: the three files live in the user's configuration
    // folder, for the window and for tolvenir-tarea alike.
    void carpetaDelSistemaSinAjustes()
    {
        const QString sistema = carpetaDelSistema("sistema_vacia");
        QVERIFY(QFile::copy(TOLVENIR_TAREA, sistema + "/tolvenir-tarea"));
        const QString configuracion = carpetaDeNadie("configuracion");
        const QString propia = configuracion + "/tolvenir/";

        Salida t = comoNadie(sistema + "/tolvenir-tarea", {}, configuracion);
        QCOMPARE(t.errores, "Error: No existe el fichero de ajustes " + propia + "tolvenir.INI.\n");

        Salida s = ventana(sistema, configuracion, "SELECT nombre, doc FROM t");
        QCOMPARE(s.fallos, QStringList());
        // No documents folder, and the home folder the user has.
        QCOMPARE(s.valores.value("ruta"), QStringLiteral("/nonexistent/"));
        QCOMPARE(s.valores.value("cerrada"), QStringLiteral("1"));
        QCOMPARE(entradas(propia), (QStringList{"asignacion.txt", "sql.txt", "tolvenir.INI"}));
        QCOMPARE(entradas(sistema), QStringList{"tolvenir-tarea"});
        s = ventana(sistema, configuracion);
        QCOMPARE(s.valores.value("sql"), QStringLiteral("SELECT nombre, doc FROM t"));

        // The settings the user would then type into the window.
        const QString destino = carpetaDeNadie("destino");
        escribir(propia + "tolvenir.INI", "[Extraer documentos]\r\nCampo LOB=doc\r\nNombre campo LOB="
                                              + QFile::encodeName(destino)
                                              + "\r\n[BD]\r\nCampo nombre documento=nombre\r\n"
                                                "[Base datos]\r\nNombre ODBC=carpeta_sqlite\r\n"
                                                "Nombre Base Datos=bd\r\n");
        t = comoNadie(sistema + "/tolvenir-tarea", {}, configuracion);
        // Nothing on standard error but the run's summary.
        QVERIFY2(t.errores.startsWith("Resumen: 1 registros"), qPrintable(t.errores));
        QCOMPARE(t.estado, 0);
        QCOMPARE(t.lineas.value(0), "EXTRAÍDO - " + destino + "/a.pdf");
        QCOMPARE(leer(destino + "/a.pdf"), QByteArray("A"));
    }

    // A build made by root, with the sample's settings, started by another user: root's files
    // cannot be rewritten, so that user's own folder takes them and the window closes.
    void carpetaPropiaDeRoot()
    {
        const QString carpeta = carpetaDelSistema("build_de_root");
        const QString configuracion = carpetaDeNadie("configuracion_build");
        escribir(carpeta + "/tolvenir.INI", "[Base datos]\r\nNombre ODBC=muestra\r\n");
        escribir(carpeta + "/sql.txt", "SELECT 1");
        escribir(carpeta + "/asignacion.txt", "");

        const Salida s = ventana(carpeta, configuracion, "SELECT 4");
        QCOMPARE(s.fallos, QStringList());
        QCOMPARE(s.valores.value("cerrada"), QStringLiteral("1"));
        QCOMPARE(leer(configuracion + "/tolvenir/sql.txt"), QByteArray("SELECT 4"));
        QCOMPARE(entradas(configuracion + "/tolvenir"), (QStringList{"asignacion.txt", "sql.txt", "tolvenir.INI"}));
        QCOMPARE(leer(carpeta + "/sql.txt"), QByteArray("SELECT 1"));
        QCOMPARE(leer(carpeta + "/tolvenir.INI"), QByteArray("[Base datos]\r\nNombre ODBC=muestra\r\n"));
    }

    // Installed under /opt (or /usr): the three files are always the user's, root's as well,
    // even when an older copy left them beside the executable. Only --carpeta points elsewhere.
    void carpetaInstalada_data()
    {
        QTest::addColumn<bool>("nadie");
        QTest::newRow("root") << false;
        QTest::newRow("nobody") << true;
    }
    void carpetaInstalada()
    {
        QFETCH(bool, nadie);
        QDir().mkpath("/opt");
        QTemporaryDir instalada("/opt/tolvenir-prueba-XXXXXX");
        QVERIFY2(instalada.isValid(), "no folder under /opt (the test runs as root)");
        QVERIFY(QFile::setPermissions(instalada.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                            | QFileDevice::ExeOther));
        const QString bin = instalada.path() + "/bin";
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(TOLVENIR_TAREA, bin + "/tolvenir-tarea"));
        escribir(bin + "/tolvenir.INI", "[Base datos]\r\nNombre ODBC=de_root\r\n");
        escribir(bin + "/sql.txt", "SELECT 1");
        const QStringList antes = entradas(bin);
        const QString configuracion = carpetaDeNadie(nadie ? "configuracion_opt_nadie" : "configuracion_opt_root");
        const QString propia = configuracion + "/tolvenir/";
        // The documents folder the desktop gives the user, as xdg-user-dir reads it.
        const QString documentos = carpetaDeNadie(nadie ? "documentos_nadie" : "documentos_root");
        escribir(configuracion + "/user-dirs.dirs",
                 "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documentos) + "\"\n");

        Salida s = ventana(bin, configuracion, "SELECT 5", nadie);
        QCOMPARE(s.fallos, QStringList());
        QCOMPARE(s.valores.value("odbc"), QString());
        QCOMPARE(s.valores.value("sql"), QString());
        // Never the executable's folder under /opt.
        QCOMPARE(s.valores.value("ruta"), documentos + "/");
        QCOMPARE(s.valores.value("cerrada"), QStringLiteral("1"));
        QCOMPARE(entradas(propia), (QStringList{"asignacion.txt", "sql.txt", "tolvenir.INI"}));
        QCOMPARE(leer(propia + "sql.txt"), QByteArray("SELECT 5"));
        QCOMPARE(entradas(bin), antes);
        QCOMPARE(leer(bin + "/sql.txt"), QByteArray("SELECT 1"));

        // tolvenir-tarea reads the user's files too; with --carpeta, that folder's, though it
        // lies under /opt.
        const QString paraUsuario = carpetaDeNadie(nadie ? "destino_opt_nadie" : "destino_opt_root");
        const QString paraCarpeta = carpetaDeNadie(nadie ? "destino_carpeta_nadie" : "destino_carpeta_root");
        escribir(propia + "tolvenir.INI", iniSqlite(paraUsuario));
        escribir(propia + "sql.txt", "SELECT nombre, doc FROM t");
        escribir(bin + "/tolvenir.INI", iniSqlite(paraCarpeta));
        escribir(bin + "/sql.txt", "SELECT nombre, doc FROM t");
        Salida t = comoNadie(bin + "/tolvenir-tarea", {}, configuracion, nadie);
        QCOMPARE(t.estado, 0);
        QCOMPARE(entradas(paraUsuario), QStringList{"a.pdf"});
        QCOMPARE(entradas(paraCarpeta), QStringList());
        t = comoNadie(bin + "/tolvenir-tarea", {"--carpeta", bin}, configuracion, nadie);
        QCOMPARE(t.estado, 0);
        QCOMPARE(entradas(paraCarpeta), QStringList{"a.pdf"});
        QCOMPARE(entradas(bin), antes);
    }

    // The user's configuration folder cannot be made (its parent is root's): the close says
    // which file it could not write and lets the user close without saving.
    void carpetaDeAjustesQueNoSePuedeEscribir()
    {
        const QString sistema = carpetaDelSistema("sistema_sin_configuracion");
        const QString configuracion = carpetaDelSistema("configuracion_de_root");
        const QString asignacion = configuracion + "/tolvenir/asignacion.txt";
        const Salida s = comoNadie(AYUDANTE_VENTANA, {sistema, "SELECT 6"}, configuracion, true,
                                   "Cannot create file " + asignacion + ".");
        QCOMPARE(s.fallos, QStringList());
        QCOMPARE(s.valores.value("cerrada"), QStringLiteral("1"));
        QCOMPARE(entradas(configuracion), QStringList());
    }

    // A folder the user can write keeps its files, as ever.
    void carpetaEscribible()
    {
        const QString carpeta = carpetaDeNadie("escribible");
        const QString configuracion = carpetaDeNadie("configuracion_escribible");
        const Salida s = ventana(carpeta, configuracion, "SELECT 3");
        QCOMPARE(s.fallos, QStringList());
        QCOMPARE(s.valores.value("ruta"), carpeta + "/");
        QCOMPARE(s.valores.value("cerrada"), QStringLiteral("1"));
        QCOMPARE(entradas(carpeta), (QStringList{"asignacion.txt", "sql.txt", "tolvenir.INI"}));
        QCOMPARE(leer(carpeta + "/sql.txt"), QByteArray("SELECT 3"));
        QCOMPARE(entradas(configuracion), QStringList());
    }
};

QTEST_GUILESS_MAIN(PruebaCarpetaAjustes)
#include "pruebaCarpetaAjustes.moc"
