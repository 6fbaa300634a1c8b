// The connection sequence: parameter lines, login rule, errors, read-only opening.

#include "baseDatos.h"
#include "configuracionOdbc.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "modeloResultado.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

namespace {

struct Llamada {
    QString nombreBd;
    QString usuarioInicial;
};

// Records every login request and answers with a fixed reply.
struct SolicitudFalsa {
    std::optional<DatosLogin> respuesta;
    QList<Llamada> llamadas;

    SolicitudLogin funcion()
    {
        return [this](const QString &nombreBd, const QString &usuarioInicial) {
            llamadas << Llamada{nombreBd, usuarioInicial};
            return respuesta;
        };
    }
};

} // namespace

class PruebaConexion : public QObject {
    Q_OBJECT
public:
    explicit PruebaConexion(Motor motor) : motor_(motor) {}

private:
    Motor motor_;

    std::unique_ptr<ConexionOdbc> escritura() { return conexionEscritura(motor_); }

    // What each server says when the password is wrong.
    QString contrasenaRechazada() const
    {
        return motor_.base == Base::postgres ? QStringLiteral("password authentication failed")
                                             : QStringLiteral("Access denied for user");
    }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        auto c = escritura();
        c->ejecutar("DROP TABLE IF EXISTS bdp_conexion");
        if (motor_.base == Base::postgres) {
            // A role whose password holds every character a connection string could split on;
            // MariaDB's test server has its own (scripts/mariadb-pruebas.sh).
            c->ejecutar("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                        "'bdp_raro') THEN CREATE ROLE bdp_raro LOGIN PASSWORD 'a;b}c=d{e}'; "
                        "END IF; END $$");
        }
        c->ejecutar("CREATE TABLE bdp_conexion (id integer, nombre varchar(20))");
        c->ejecutar("INSERT INTO bdp_conexion VALUES (1, 'uno')");
        c->ejecutar("INSERT INTO bdp_conexion VALUES (2, 'dos')");
        if (motor_.base == Base::postgres)
            c->ejecutar("GRANT SELECT ON bdp_conexion TO bdp_raro");

        // A second SQLite database holding a table of the same name with other rows.
        if (motor_.base == Base::sqlite) {
            ConexionOdbc otra;
            otra.conectarCadena("DSN=bdp_sqlite_otra");
            otra.ejecutar("DROP TABLE IF EXISTS bdp_conexion");
            otra.ejecutar("CREATE TABLE bdp_conexion (id integer, nombre varchar(20))");
            otra.ejecutar("INSERT INTO bdp_conexion VALUES (99, 'otra')");
        }
    }

    void lineasDeParametros()
    {
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.blobSize = "no es un número";
        bd.conectar(p, {});
        QVERIFY(bd.abierta());
        QCOMPARE(bd.params(), QStringList({"PASSWORD=" + p.contrasena, "USER NAME=" + p.usuario,
                                           "ODBC DSN=" + p.odbc, "BLOB SIZE=no es un número"}));
        QCOMPARE(bd.aliasName(), p.odbc);
        QCOMPARE(bd.databaseName(), QStringLiteral("pruebas"));
        QVERIFY(bd.readOnly());

        // Every attempt starts from empty lines; empty boxes give lines ending in "=".
        p.nombreBd = "otro nombre";
        p.blobSize.clear();
        bd.conectar(p, {});
        QCOMPARE(bd.params().last(), QStringLiteral("BLOB SIZE="));
        QCOMPARE(bd.params().size(), 4);
        QCOMPARE(bd.databaseName(), QStringLiteral("otro nombre"));
    }

    void nombreBdVacio()
    {
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.nombreBd.clear();
        QCOMPARE(mensajeDe([&] { bd.conectar(p, {}); }), QStringLiteral("bd: Database name missing"));
        QVERIFY(!bd.abierta());
        // The attempt set its lines and the login rule before failing.
        QCOMPARE(bd.params().at(2), "ODBC DSN=" + p.odbc);
        QVERIFY(!bd.loginPrompt());
    }

    // The engine is the server's whatever the driver library is called: a link to the
    // driver (the definition tells, once the link is followed) and a copy of it under an
    // unknown name (the SONAME the copy keeps tells, before any connection).
    void motorDelServidor_data()
    {
        QTest::addColumn<QString>("forma");
        QTest::newRow("enlace") << "enlace";
        QTest::newRow("copia") << "copia";
    }

    void motorDelServidor()
    {
        QFETCH(QString, forma);
        if (motor_.odbc)
            QSKIP("only servers with an engine of their own");
        const bool sqlite = motor_.base == Base::sqlite;
        const bool mariadb = motor_.base == Base::mariadb;
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = (sqlite ? "bdp_sqlite_" : mariadb ? "bdp_my_" : "bdp_pg_") + forma;
        bd.conectar(p, {});
        Consulta consulta;
        // The ODBC engine sets query_only on SQLite; psqlODBC names its own application; the
        // ODBC engine turns autocommit off, MariaDB's own begins each transaction itself.
        consulta.abrir(bd, sqlite    ? "PRAGMA query_only"
                           : mariadb ? "SELECT @@autocommit AS a"
                                     : "SELECT current_setting('application_name') AS a");
        QCOMPARE(consulta.campo(0).asString(), sqlite    ? QStringLiteral("0")
                                               : mariadb ? QStringLiteral("1")
                                                         : QStringLiteral("tolvenir"));
    }

    // An option the SQLite engine cannot honour is refused, never read through the driver.
    void extensionesDeLaFuente()
    {
        if (motor_ != Motor{Base::sqlite, false})
            QSKIP("the SQLite engine's own options");
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = QStringLiteral("bdp_sqlite_loadext");
        QCOMPARE(mensajeDe([&] { bd.conectar(p, {}); }),
                 QStringLiteral("El origen de datos bdp_sqlite_loadext pide cargar extensiones de SQLite "
                                "(LoadExt), que este programa nunca carga; quite esa opción del origen de "
                                "datos."));
        QVERIFY(!bd.abierta());
    }

    // Options of the MariaDB driver that would run statements of the data source's: refused.
    void opcionesMariadb_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("opcion");
        QTest::newRow("INITSTMT") << "bdp_my_initstmt" << "INITSTMT";
        QTest::newRow("USE_MYCNF") << "bdp_my_mycnf" << "USE_MYCNF";
    }

    void opcionesMariadb()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, opcion);
        if (motor_ != Motor{Base::mariadb, false})
            QSKIP("the MariaDB engine's own options");
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = dsn;
        QCOMPARE(mensajeDe([&] { bd.conectar(p, {}); }),
                 QStringLiteral("El origen de datos %1 tiene la opción %2, que el motor de MariaDB no "
                                "puede aplicar sin dejar de garantizar la solo lectura; quítela del origen "
                                "de datos.")
                     .arg(dsn, opcion));
        QVERIFY(!bd.abierta());
    }

    // A renamed copy of a known driver is known by its library all the same, without
    // connecting: an option that would run something on connecting is refused before any
    // connection, and none of the data source's statements or settings took effect.
    void opcionesDeCopias_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("mensaje");  // a piece of the refusal
        switch (motor_.base) {
        case Base::sqlite:
            QTest::newRow("LoadExt") << "bdp_sqlite_copia_loadext" << "(LoadExt)";
            QTest::newRow("JournalMode") << "bdp_sqlite_copia_journal" << "(JournalMode)";
            QTest::newRow("sin Database") << "bdp_sqlite_copia_sin_base" << "(Database)";
            break;
        case Base::postgres:
            QTest::newRow("ConnSettings") << "bdp_pg_copia_connsettings" << "tiene la opción ConnSettings";
            QTest::newRow("pqopt") << "bdp_pg_copia_pqopt" << "tiene la opción pqopt «options»";
            break;
        case Base::mariadb:
            QTest::newRow("INITSTMT") << "bdp_my_copia_initstmt" << "tiene la opción INITSTMT";
            QTest::newRow("USE_MYCNF") << "bdp_my_copia_mycnf" << "tiene la opción USE_MYCNF";
            break;
        }
    }

    void opcionesDeCopias()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, mensaje);
        if (motor_.odbc)
            QSKIP("data sources of the servers' own engines");
        const ConfiguracionDsn configuracion = leerConfiguracionDsn(dsn);
        QCOMPARE(configuracion.clase, motor_.base == Base::sqlite     ? ClaseControlador::sqlite
                                      : motor_.base == Base::postgres ? ClaseControlador::postgresql
                                                                      : ClaseControlador::mariadb);
        const auto estado = [&] {
            if (motor_.base != Base::sqlite)
                return valorUnico(*escritura(), "SELECT count(*) FROM bdp_conexion");
            // The file unchanged (no WAL conversion), and nothing new beside it or here.
            return QString::fromLatin1(QCryptographicHash::hash(leerFichero(carpetaPruebas() + "/pruebas.db"),
                                                                QCryptographicHash::Sha256)
                                           .toHex())
                   + QDir(carpetaPruebas()).entryList(QDir::Files | QDir::Hidden).join(',')
                   + QDir::current().entryList(QDir::Files | QDir::Hidden).join(',');
        };
        const QString antes = estado();
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = dsn;
        const QString error = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(error.contains(mensaje), qPrintable(error));
        QVERIFY(!bd.abierta());
        QCOMPARE(estado(), antes);
    }

    void fuenteInexistente()
    {
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = "bdp_no_existe";
        SolicitudFalsa login;
        const QString mensaje = mensajeDe([&] { bd.conectar(p, login.funcion()); });
        QVERIFY2(mensaje.contains("Data source name not found"), qPrintable(mensaje));
        QVERIFY(!bd.abierta());
        QVERIFY(login.llamadas.isEmpty());
    }

    // Read-only: a data source whose file is missing is not created empty.
    void ficheroInexistente()
    {
        if (motor_.base != Base::sqlite)
            QSKIP("a file database only");
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = "bdp_sqlite_falta";
        const QString falta = carpetaPruebas() + "/falta.db";
        const QString mensaje = mensajeDe([&] { bd.conectar(p, {}); });
        if (motor_.odbc)
            QVERIFY2(mensaje.contains("connect failed"), qPrintable(mensaje));
        else
            QCOMPARE(mensaje, "unable to open database file: " + falta);
        QVERIFY(!QFile::exists(falta));
    }

    void contrasenaErronea()
    {
        if (motor_.base == Base::sqlite)
            QSKIP("a SQLite file takes no password");
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.contrasena = "mala-clave-secreta";
        const QString mensaje = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(mensaje.contains(contrasenaRechazada()), qPrintable(mensaje));
        QVERIFY(!mensaje.contains(p.contrasena));
        QVERIFY(!bd.abierta());

        // The server names the user it refused: a password typed as the user name as well
        // shows only masked.
        p.usuario = p.contrasena;
        const QString conUsuario = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(conUsuario.contains("***"), qPrintable(conUsuario));
        QVERIFY2(!conUsuario.contains(p.contrasena), qPrintable(conUsuario));
    }

    void inyeccionEnLaCadena_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("contrasena");
        QTest::addColumn<QString>("esperado");  // the first id read, or a piece of the error
        if (motor_.base == Base::sqlite) {
            // Either would open the other file, whose only row is 99.
            const QString otra = carpetaPruebas() + "/otra.db";
            QTest::newRow("fichero") << "u;Database=" + otra << "x};Database=" + otra + ";{" << "1";
            return;
        }
        const QString usuario = usuarioServidor(motor_.base);
        const QString contrasena = contrasenaServidor(motor_.base);
        const QString base = motor_.base == Base::postgres ? qEnvironmentVariable("TOLVENIR_PG_BASE")
                                                           : qEnvironmentVariable("TOLVENIR_MY_BASE");
        QTest::newRow("contraseña rara") << "bdp_raro" << "a;b}c=d{e}" << "1";
        // Escaped from its braces, the right password would connect.
        QTest::newRow("contraseña que sigue") << usuario << contrasena + "};Database={" + base
                                              << contrasenaRechazada();
        // A user name that cannot travel in a string goes apart, and still cannot add anything.
        QTest::newRow("usuario que sigue") << usuario + ";Database=" + base << contrasena
                                           << usuario + ";Database=" + base;
    }

    // Characters that could end a value or add attributes stay inside the user name and
    // the password.
    void inyeccionEnLaCadena()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, contrasena);
        QFETCH(QString, esperado);
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.usuario = usuario;
        p.contrasena = contrasena;
        QString primero;
        const QString mensaje = mensajeDe([&] {
            bd.conectar(p, {});
            Consulta consulta;
            consulta.abrir(bd, "SELECT id FROM bdp_conexion ORDER BY id");
            primero = consulta.fieldByName("id").asString();
        });
        if (esperado == "1") {
            QCOMPARE(mensaje, QStringLiteral("<no error>"));
            QCOMPARE(primero, esperado);
            return;
        }
        QVERIFY2(mensaje.contains(esperado), qPrintable(mensaje));
        QVERIFY(!mensaje.contains(contrasena));
        QVERIFY(!bd.abierta());
    }

    void dialogoDeLogin()
    {
        BaseDatos bd(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.usuario.clear();
        p.contrasena = "ignorada";
        SolicitudFalsa login;
        if (motor_.base != Base::sqlite)
            login.respuesta = DatosLogin{usuarioServidor(motor_.base), contrasenaServidor(motor_.base)};
        bd.conectar(p, login.funcion());
        QVERIFY(bd.abierta());
        QVERIFY(bd.loginPrompt());
        if (motor_.base == Base::sqlite) {
            // A file database never asks.
            QVERIFY(login.llamadas.isEmpty());
            return;
        }
        QCOMPARE(login.llamadas.size(), 1);
        QCOMPARE(login.llamadas.first().nombreBd, QStringLiteral("pruebas"));
        // The data source's own user name starts the dialog.
        QCOMPARE(login.llamadas.first().usuarioInicial, usuarioServidor(motor_.base));
    }

    void cancelarLogin()
    {
        if (motor_.base == Base::sqlite)
            QSKIP("a SQLite file never asks for a login");
        BaseDatos bd(aperturaDe(motor_));
        Consulta consulta;
        bd.conectar(parametrosDe(motor_), {});
        consulta.abrir(bd, "SELECT 1 AS uno");
        BaseDatos nueva(aperturaDe(motor_));
        ParametrosConexion p = parametrosDe(motor_);
        p.usuario.clear();
        p.nombreBd = "Mi Base";
        SolicitudFalsa login;
        QCOMPARE(mensajeDe([&] { nueva.conectar(p, login.funcion()); }),
                 QStringLiteral("Cannot connect to database 'Mi Base'"));
        QVERIFY(!nueva.abierta());
        QCOMPARE(login.llamadas.size(), 1);
        // No callback at all counts as Cancel.
        QCOMPARE(mensajeDe([&] { nueva.conectar(p, {}); }),
                 QStringLiteral("Cannot connect to database 'Mi Base'"));
    }

    // The rule switches one way: once a user name was given, no dialog any more.
    void reglaDeLoginDeUnSentido()
    {
        BaseDatos bd(aperturaDe(motor_));
        SolicitudFalsa login;
        ParametrosConexion p = parametrosDe(motor_);
        bd.conectar(p, login.funcion());
        QVERIFY(!bd.loginPrompt());
        p.usuario.clear();
        bd.conectar(p, login.funcion());
        QVERIFY(bd.abierta());
        QVERIFY(login.llamadas.isEmpty());
        QCOMPARE(bd.params().at(1), QStringLiteral("USER NAME="));
    }

    void usuarioConfiguradoDelDsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("existe");
        QTest::newRow("UID") << "bdp_sqlite_uid" << "alguien" << true;
        QTest::newRow("sin usuario") << "bdp_sqlite" << "" << true;
        QTest::newRow("sin driver") << "bdp_sin_driver" << "" << false;
        QTest::newRow("inexistente") << "bdp_no_existe" << "" << false;
    }

    void usuarioConfiguradoDelDsn()
    {
        if (motor_.base != Base::sqlite)
            QSKIP("reads the configuration only");
        QFETCH(QString, dsn);
        QFETCH(QString, usuario);
        QFETCH(bool, existe);
        const ConfiguracionDsn c = leerConfiguracionDsn(dsn);
        QCOMPARE(c.usuario, usuario);
        QCOMPARE(c.existe, existe);
        if (existe)
            QCOMPARE(c.clase, ClaseControlador::sqlite);
    }

    void cerrarCierraLasConsultas()
    {
        BaseDatos bd(aperturaDe(motor_));
        Consulta consulta;
        bd.conectar(parametrosDe(motor_), {});
        consulta.abrir(bd, "SELECT id, nombre FROM bdp_conexion ORDER BY id");
        QVERIFY(consulta.active());
        QCOMPARE(consulta.modelo()->rowCount(), 2);
        // A new attempt (or a connection test) starts by closing.
        bd.conectar(parametrosDe(motor_), {});
        QVERIFY(!consulta.active());
        QCOMPARE(consulta.modelo()->rowCount(), 0);
        QCOMPARE(consulta.modelo()->columnCount(), 0);
        consulta.abrir(bd, "SELECT id FROM bdp_conexion");
        bd.cerrar();
        QVERIFY(!bd.abierta());
        QVERIFY(!consulta.active());
    }
};

int main(int argc, char **argv)
{
    return ejecutarPorMotor<PruebaConexion>(argc, argv);
}

#include "pruebaConexion.moc"
