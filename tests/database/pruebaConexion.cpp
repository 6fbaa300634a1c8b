// The connection sequence: parameter lines, login rule, errors, read-only opening.

#include "baseDatos.h"
#include "configuracionOdbc.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "modeloResultado.h"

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

    QString contar(const QString &tabla) { return valorUnico(*escritura(), "SELECT count(*) FROM " + tabla); }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        auto c = escritura();
        if (motor_.base == Base::postgres) {
            c->ejecutar("DROP TABLE IF EXISTS bdp_conexion");
            // A role whose password holds every character a connection string could split on.
            c->ejecutar("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                        "'bdp_raro') THEN CREATE ROLE bdp_raro LOGIN PASSWORD 'a;b}c=d{e}'; "
                        "END IF; END $$");
            c->ejecutar("GRANT SELECT ON ALL TABLES IN SCHEMA public TO bdp_raro");
        } else {
            c->ejecutar("DROP TABLE IF EXISTS bdp_conexion");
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
        BaseDatos bd;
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
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.nombreBd.clear();
        QCOMPARE(mensajeDe([&] { bd.conectar(p, {}); }), QStringLiteral("bd: Database name missing"));
        QVERIFY(!bd.abierta());
        // The attempt set its lines and the login rule before failing.
        QCOMPARE(bd.params().at(2), "ODBC DSN=" + p.odbc);
        QVERIFY(!bd.loginPrompt());
    }

    void fuenteInexistente()
    {
        BaseDatos bd;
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
        if (motor_.base == Base::postgres)
            QSKIP("a file database only");
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.odbc = "bdp_sqlite_falta";
        const QString mensaje = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(mensaje.contains("connect failed"), qPrintable(mensaje));
        QVERIFY(!QFile::exists(carpetaPruebas() + "/falta.db"));
    }

    void contrasenaErronea()
    {
        if (motor_.base == Base::sqlite)
            QSKIP("a SQLite file takes no password");
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.contrasena = "mala-clave-secreta";
        const QString mensaje = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(mensaje.contains("password authentication failed"), qPrintable(mensaje));
        QVERIFY(!mensaje.contains(p.contrasena));
        QVERIFY(!bd.abierta());
    }

    // Characters that could end a value or add attributes stay inside the password.
    void inyeccionEnLaCadena()
    {
        BaseDatos bd;
        Consulta consulta;
        ParametrosConexion p = parametrosDe(motor_);
        if (motor_.base == Base::sqlite) {
            const QString otra = carpetaPruebas() + "/otra.db";
            p.contrasena = "x};Database=" + otra + ";{";
            p.usuario = "u;Database=" + otra;
            bd.conectar(p, {});
            consulta.abrir(bd, "SELECT id FROM bdp_conexion ORDER BY id");
            QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("1"));
            return;
        }
        p.usuario = "bdp_raro";
        p.contrasena = "a;b}c=d{e}";
        bd.conectar(p, {});
        consulta.abrir(bd, "SELECT current_user AS quien");
        QCOMPARE(consulta.fieldByName("quien").asString(), QStringLiteral("bdp_raro"));

        // A password that would name another database if it escaped its braces.
        p.usuario = qEnvironmentVariable("TOLVENIR_PG_USUARIO");
        p.contrasena = contrasenaPostgres() + "};Database={postgres";
        const QString mensaje = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(mensaje.contains("password authentication failed"), qPrintable(mensaje));
        QVERIFY(!mensaje.contains(p.contrasena));

        // A user name that cannot travel in a string goes apart, and still cannot add anything.
        p.usuario = "bdp_raro;Database=postgres";
        p.contrasena = "a;b}c=d{e}";
        const QString otroMensaje = mensajeDe([&] { bd.conectar(p, {}); });
        QVERIFY2(otroMensaje.contains("bdp_raro;Database=postgres"), qPrintable(otroMensaje));
        QVERIFY(!bd.abierta());
    }

    void dialogoDeLogin()
    {
        BaseDatos bd;
        ParametrosConexion p = parametrosDe(motor_);
        p.usuario.clear();
        p.contrasena = "ignorada";
        SolicitudFalsa login;
        if (motor_.base == Base::postgres)
            login.respuesta = DatosLogin{qEnvironmentVariable("TOLVENIR_PG_USUARIO"), contrasenaPostgres()};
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
        QCOMPARE(login.llamadas.first().usuarioInicial, qEnvironmentVariable("TOLVENIR_PG_USUARIO"));
    }

    void cancelarLogin()
    {
        if (motor_.base == Base::sqlite)
            QSKIP("a SQLite file never asks for a login");
        BaseDatos bd;
        Consulta consulta;
        bd.conectar(parametrosDe(motor_), {});
        consulta.abrir(bd, "SELECT 1 AS uno");
        BaseDatos nueva;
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
        BaseDatos bd;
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
        if (motor_.base == Base::postgres)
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
        BaseDatos bd;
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
