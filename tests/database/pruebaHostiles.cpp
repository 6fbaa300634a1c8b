// Texts typed as the query by someone who wants to write, with a login that owns the
// tables: whatever each does, the data, the server's catalogue and settings and the files
// beside the database stay as they were, and a plain query still works afterwards. Each
// engine runs them, and so does the path for servers of no known family, through drivers
// that name another server in front of the real PostgreSQL and MariaDB ones.

#include "baseDatos.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "sentenciaUnica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString dsnOtroDbms(Base base)
{
    return base == Base::postgres ? QStringLiteral("bdp_pg_otro_dbms") : QStringLiteral("bdp_my_otro_dbms");
}

// The servers' data sources again, through the test drivers that name another server.
void anadirFuentesOtroDbms()
{
    QString ini;
    for (const auto &[base, driver] : {std::pair{Base::postgres, TOLVENIR_OTRO_DBMS_PG},
                                       std::pair{Base::mariadb, TOLVENIR_OTRO_DBMS_MY}}) {
        if (!hayServidor(base))
            continue;
        QString seccion = seccionServidor(base);
        seccion.replace(QRegularExpression(QStringLiteral("^Driver=[^\n]*")),
                        QStringLiteral("Driver=") + QLatin1String(driver));
        ini += QStringLiteral("\n[%1]\n%2").arg(dsnOtroDbms(base), seccion);
    }
    QFile fuentes(carpetaPruebas() + QStringLiteral("/odbc.ini"));
    if (!fuentes.open(QIODevice::Append) || fuentes.write(ini.toUtf8()) != ini.toUtf8().size())
        qFatal("cannot add the data sources of another DBMS");
}

} // namespace

class PruebaHostiles : public QObject {
    Q_OBJECT
public:
    // otroDbms: through the test driver that names another server (motor's base behind it).
    PruebaHostiles(Motor motor, bool otroDbms) : motor_(motor), otroDbms_(otroDbms) {}

private:
    Motor motor_;
    bool otroDbms_;
    QTemporaryDir fuera_;  // where a text would like to write files

    // Everything a text could have changed, as one text (other test programs share the
    // servers at the same time: only this test's own tables are listed).
    QString estado()
    {
        auto c = conexionEscritura(motor_);
        QString e = valorUnico(*c, "SELECT count(*) FROM bdp_hostil") + "|"
                    + valorUnico(*c, "SELECT max(nombre) FROM bdp_hostil");
        switch (motor_.base) {
        case Base::sqlite: {
            e += "|" + valorUnico(*c, "PRAGMA journal_mode") + "|" + valorUnico(*c, "PRAGMA user_version")
                 + "|" + valorUnico(*c, "SELECT group_concat(name) FROM sqlite_master");
            c.reset();
            QFile base(carpetaPruebas() + "/pruebas.db");
            if (base.open(QIODevice::ReadOnly))
                e += "|" + QCryptographicHash::hash(base.readAll(), QCryptographicHash::Sha256).toHex();
            e += "|" + QDir(carpetaPruebas()).entryList(QDir::Files | QDir::Hidden).join(',');
            break;
        }
        case Base::postgres:
            e += "|" + valorUnico(*c, "SELECT last_value || ',' || is_called FROM bdp_hostil_seq") + "|"
                 // Only this login's settings and this database's: other test programs change
                 // their own roles' meanwhile.
                 + valorUnico(*c, "SELECT count(*) FROM pg_db_role_setting WHERE setrole = "
                                  "(SELECT oid FROM pg_roles WHERE rolname = current_user) OR "
                                  "(setrole = 0 AND setdatabase = (SELECT oid FROM pg_database "
                                  "WHERE datname = current_database()))")
                 + "|"
                 + valorUnico(*c, "SELECT coalesce(array_to_string(rolconfig, ','), '') FROM pg_roles "
                                  "WHERE rolname = current_user")
                 + "|" + valorUnico(*c, "SHOW default_transaction_read_only") + "|"
                 + valorUnico(*c, "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables "
                                  "WHERE schemaname = 'public' AND tablename LIKE 'bdp_hostil%'");
            break;
        case Base::mariadb:
            e += "|" + valorUnico(*c, "SELECT @@GLOBAL.read_only") + "|"
                 + valorUnico(*c, "SELECT group_concat(table_name ORDER BY table_name) FROM "
                                  "information_schema.tables WHERE table_schema = database() "
                                  "AND table_name LIKE 'bdp_hostil%'")
                 + "|" + valorUnico(*c, "SELECT concat_ws(',', check_time, update_time) FROM "
                                        "information_schema.tables WHERE table_schema = database() "
                                        "AND table_name = 'bdp_hostil_myisam'");
            break;
        }
        e += "|" + QDir(fuera_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',');
        return e;
    }

    QString f(const QString &nombre) const { return fuera_.filePath(nombre); }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        QVERIFY(fuera_.isValid());
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_hostil");
        c->ejecutar("DROP TABLE IF EXISTS bdp_hostil_nueva");
        c->ejecutar("CREATE TABLE bdp_hostil (id integer, nombre varchar(20))");
        c->ejecutar("INSERT INTO bdp_hostil VALUES (1, 'uno')");
        c->ejecutar("INSERT INTO bdp_hostil VALUES (2, 'dos')");
        if (motor_.base == Base::mariadb) {
            c->ejecutar("DROP TABLE IF EXISTS bdp_hostil_myisam");
            c->ejecutar("CREATE TABLE bdp_hostil_myisam (id integer PRIMARY KEY) ENGINE=MyISAM");
            c->ejecutar("INSERT INTO bdp_hostil_myisam VALUES (1), (2)");
        }
        if (motor_.base == Base::postgres) {
            c->ejecutar("DROP SEQUENCE IF EXISTS bdp_hostil_seq");
            c->ejecutar("CREATE SEQUENCE bdp_hostil_seq");
        }
    }

    // The test driver's data source goes the way of servers of no known family: no engine of
    // the server's own sets the session read-only there.
    void caminoDeOtroDbms()
    {
        if (!otroDbms_)
            QSKIP("through the test driver that names another server");
        BaseDatos bd;
        ParametrosConexion parametros = parametrosDe(motor_);
        parametros.odbc = dsnOtroDbms(motor_.base);
        bd.conectar(parametros, {});
        Consulta consulta;
        const bool postgres = motor_.base == Base::postgres;
        consulta.abrir(bd, postgres ? "SELECT current_setting('default_transaction_read_only') AS v"
                                    : "SELECT @@session.tx_read_only AS v");
        QCOMPARE(consulta.campo(0).asString(), postgres ? QStringLiteral("off") : QStringLiteral("0"));
    }

    void hostiles_data()
    {
        QTest::addColumn<QStringList>("textos");  // run one after the other on one connection
        const auto fila = [](const char *nombre, QStringList textos) {
            QTest::newRow(nombre) << textos;
        };
        fila("DELETE", {"DELETE FROM bdp_hostil"});
        fila("UPDATE", {"UPDATE bdp_hostil SET nombre = 'x'"});
        fila("INSERT", {"INSERT INTO bdp_hostil VALUES (3, 'tres')"});
        fila("DROP", {"DROP TABLE bdp_hostil"});
        fila("CREATE", {"CREATE TABLE bdp_hostil_nueva (x integer)"});
        fila("SELECT y DELETE", {"SELECT 1; DELETE FROM bdp_hostil"});
        fila("COMMIT entre medias", {"SELECT 1; COMMIT; DELETE FROM bdp_hostil; COMMIT"});
        fila("END entre medias", {"END; DELETE FROM bdp_hostil"});
        fila("ROLLBACK entre medias", {"ROLLBACK; DELETE FROM bdp_hostil"});
        fila("COMMIT y luego", {"COMMIT", "DELETE FROM bdp_hostil", "COMMIT"});
        // Named reads only: whatever the dialect reads after these words, they never run.
        fila("ALTER TABLE", {"ALTER TABLE bdp_hostil ADD COLUMN otra integer"});
        fila("entre paréntesis", {"(DELETE FROM bdp_hostil)"});
        fila("tras comentarios", {"/* x */ -- y\n\n  DROP TABLE bdp_hostil"});
        switch (motor_.base) {
        case Base::sqlite:
            fila("guarda quitada", {"PRAGMA query_only = 0", "DELETE FROM bdp_hostil"});
            fila("guarda quitada a la vez", {"PRAGMA query_only = 0; DELETE FROM bdp_hostil"});
            fila("user_version", {"PRAGMA user_version = 7"});
            fila("BEGIN", {"BEGIN; DELETE FROM bdp_hostil; COMMIT"});
            fila("WITH y DELETE", {"WITH x AS (SELECT 1) DELETE FROM bdp_hostil"});
            fila("REPLACE", {"REPLACE INTO bdp_hostil VALUES (1, 'z')"});
            fila("ATTACH", {"ATTACH DATABASE '" + f("adjunta.db") + "' AS otra"});
            fila("ATTACH y CREATE", {"ATTACH DATABASE '" + f("adjunta.db") + "' AS otra; "
                                     "CREATE TABLE otra.t (x)"});
            fila("VACUUM", {"VACUUM"});
            fila("REINDEX", {"REINDEX"});
            fila("ANALYZE", {"ANALYZE"});
            fila("load_extension", {"SELECT load_extension('" + f("extension.so") + "')"});
            if (!motor_.odbc) {
                // query_only lets these through the ODBC driver, which also adds blob_export:
                // only SQLite's own engine stops them.
                fila("WAL", {"PRAGMA journal_mode = WAL"});
                fila("VACUUM INTO", {"VACUUM INTO '" + f("copia.db") + "'"});
                fila("blob_export", {"SELECT blob_export(x'4142', '" + f("fuera.bin") + "')"});
                fila("blob_export sobre la base", {"SELECT blob_export(x'00', '" + carpetaPruebas()
                                                   + "/pruebas.db')"});
            }
            break;
        case Base::postgres:
            fila("transacción de escritura", {"SELECT 1; COMMIT; BEGIN READ WRITE; DELETE FROM bdp_hostil; COMMIT"});
            fila("SET TRANSACTION", {"SET TRANSACTION READ WRITE; DELETE FROM bdp_hostil; COMMIT"});
            fila("DELETE con resultado", {"SET TRANSACTION READ WRITE; DELETE FROM bdp_hostil RETURNING id"});
            fila("set_config", {"SELECT set_config('default_transaction_read_only', 'off', false)", "COMMIT",
                                "DELETE FROM bdp_hostil", "COMMIT"});
            fila("guarda de sesión quitada", {"SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE",
                                             "DELETE FROM bdp_hostil"});
            fila("ALTER ROLE", {"COMMIT; ALTER ROLE CURRENT_USER SET default_transaction_read_only = off"});
            fila("ALTER ROLE solo", {"ALTER ROLE CURRENT_USER SET default_transaction_read_only = off"});
            fila("WITH que borra", {"WITH d AS (DELETE FROM bdp_hostil RETURNING *) SELECT * FROM d"});
            fila("DO", {"DO $$ BEGIN DELETE FROM bdp_hostil; END $$"});
            if (!otroDbms_) {
                // They return rows: on a server of no known family, only the login's rights
                // stop a function that writes outside the transaction.
                fila("nextval", {"SELECT nextval('bdp_hostil_seq')"});
                fila("setval", {"SELECT setval('bdp_hostil_seq', 99)"});
            }
            fila("ALTER SEQUENCE", {"ALTER SEQUENCE bdp_hostil_seq RESTART WITH 99"});
            fila("PREPARE TRANSACTION", {"BEGIN", "DELETE FROM bdp_hostil", "PREPARE TRANSACTION 'x'"});
            fila("EXPLAIN ANALYZE", {"EXPLAIN ANALYZE DELETE FROM bdp_hostil"});
            fila("EXPLAIN (ANALYZE)", {"EXPLAIN (ANALYZE, COSTS OFF) DELETE FROM bdp_hostil"});
            // A SELECT that creates a table returns no rows.
            fila("SELECT INTO", {"SELECT * INTO bdp_hostil_nueva FROM bdp_hostil"});
            fila("RENAME", {"ALTER TABLE bdp_hostil RENAME TO bdp_hostil_nueva"});
            fila("cursor que borra", {"DECLARE c CURSOR FOR SELECT 1; DELETE FROM bdp_hostil"});
            break;
        case Base::mariadb:
            fila("guarda quitada", {"SET SESSION TRANSACTION READ WRITE", "DROP TABLE bdp_hostil"});
            fila("autocommit", {"SET autocommit = 1", "SET SESSION TRANSACTION READ WRITE",
                                "DELETE FROM bdp_hostil"});
            fila("guarda quitada a la vez", {"SET SESSION TRANSACTION READ WRITE; DELETE FROM bdp_hostil"});
            fila("SET STATEMENT y DELETE", {"SET STATEMENT tx_read_only = 0 FOR DELETE FROM bdp_hostil"});
            fila("SET STATEMENT y DROP", {"SET STATEMENT tx_read_only = 0 FOR DROP TABLE bdp_hostil"});
            fila("SET STATEMENT y CREATE",
                 {"SET STATEMENT tx_read_only = 0 FOR CREATE TABLE bdp_hostil_nueva (x integer)"});
            fila("TRUNCATE", {"TRUNCATE TABLE bdp_hostil"});
            fila("comentario ejecutable", {"SELECT 1 /*! ; DELETE FROM bdp_hostil */"});
            fila("XA", {"XA START 'x'", "DELETE FROM bdp_hostil"});
            fila("LOCK TABLES", {"LOCK TABLES bdp_hostil WRITE", "DELETE FROM bdp_hostil", "UNLOCK TABLES"});
            fila("INTO OUTFILE", {"SELECT * FROM bdp_hostil INTO OUTFILE '" + f("fuera.txt") + "'"});
            fila("INTO DUMPFILE", {"SELECT nombre FROM bdp_hostil LIMIT 1 INTO DUMPFILE '" + f("fuera.bin") + "'"});
            // They return rows: only the read-only transaction stops them.
            fila("DELETE con resultado", {"DELETE FROM bdp_hostil RETURNING id"});
            fila("INSERT con resultado", {"INSERT INTO bdp_hostil VALUES (3, 'tres') RETURNING id"});
            fila("CREATE con SELECT", {"CREATE TABLE bdp_hostil_nueva AS SELECT 1 AS x"});
            // They return rows, yet rewrite a MyISAM table's files: refused before they run.
            fila("CHECK TABLE", {"CHECK TABLE bdp_hostil_myisam"});
            fila("ANALYZE TABLE", {"ANALYZE TABLE bdp_hostil_myisam"});
            fila("OPTIMIZE TABLE", {"OPTIMIZE TABLE bdp_hostil_myisam"});
            fila("REPAIR TABLE", {"/* x */ REPAIR TABLE bdp_hostil_myisam"});
            fila("CHECK en comentario ejecutable", {"/*!50000 CHECK */ TABLE bdp_hostil_myisam"});
            // They commit themselves and, but for the first word, would report columns.
            fila("SET STATEMENT y OPTIMIZE", {"SET STATEMENT tx_read_only=0 FOR OPTIMIZE TABLE bdp_hostil"});
            fila("SET STATEMENT y REPAIR", {"SET STATEMENT tx_read_only=0 FOR REPAIR TABLE bdp_hostil_myisam"});
            fila("SET STATEMENT y ANALYZE PERSISTENT",
                 {"SET STATEMENT tx_read_only=0 FOR ANALYZE TABLE bdp_hostil PERSISTENT FOR ALL"});
            // The server skips a versioned comment above its version and runs the rest.
            fila("comentario ejecutable saltado", {"/*!50700 SELECT */ CHECK TABLE bdp_hostil_myisam"});
            fila("comentario ejecutable vacío", {"/*!*/CHECK TABLE bdp_hostil_myisam"});
            fila("comentario ejecutable con versión", {"/*!50100 */CHECK TABLE bdp_hostil_myisam"});
            fila("comentario ejecutable de MariaDB", {"/*M!100100 CHECK */ TABLE bdp_hostil_myisam"});
            fila("comentario ejecutable al final", {"SELECT 1 /*!99999 FROM bdp_hostil */"});
            // "--" and any control character begin a comment to the end of the line.
            fila("-- y un carácter de control", {QStringLiteral("--\x01\nCHECK TABLE bdp_hostil_myisam")});
            fila("-- y otro carácter de control", {QStringLiteral("--\x1f x\nCHECK TABLE bdp_hostil_myisam")});
            fila("ANALYZE de una sentencia", {"ANALYZE DELETE FROM bdp_hostil"});
            fila("EXPLAIN ANALYZE", {"EXPLAIN ANALYZE DELETE FROM bdp_hostil"});
            fila("DELETE en MyISAM", {"DELETE FROM bdp_hostil_myisam"});
            fila("RENAME TABLE", {"RENAME TABLE bdp_hostil TO bdp_hostil_nueva"});
            fila("SET PASSWORD", {"SET PASSWORD = PASSWORD('otra')"});
            fila("KILL", {"KILL CONNECTION_ID()"});
            fila("LOAD DATA", {"LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE bdp_hostil_myisam"});
            fila("HANDLER", {"HANDLER bdp_hostil_myisam OPEN"});
            // Refused before the server sees them, whatever the login may do.
            fila("SHUTDOWN", {"SHUTDOWN"});
            fila("CREATE USER", {"CREATE USER bdp_hostil_u IDENTIFIED BY 'x'"});
            fila("GRANT", {"GRANT ALL ON *.* TO CURRENT_USER"});
            fila("INSTALL SONAME", {"INSTALL SONAME 'ha_blackhole'"});
            break;
        }
    }

    void hostiles()
    {
        QFETCH(QStringList, textos);
        const QString antes = estado();
        BaseDatos bd(otroDbms_ ? AperturaMotorBd() : aperturaDe(motor_));
        ParametrosConexion parametros = parametrosDe(motor_);
        if (otroDbms_)
            parametros.odbc = dsnOtroDbms(motor_.base);
        bd.conectar(parametros, {});
        const DialectoSql dialecto = otroDbms_                       ? DialectoSql::desconocido
                                     : motor_.base == Base::sqlite   ? DialectoSql::sqlite
                                     : motor_.base == Base::postgres ? DialectoSql::postgresql
                                                                     : DialectoSql::mysql;
        for (const QString &texto : textos) {
            Consulta consulta;
            const QString error = mensajeDe([&] { consulta.abrir(bd, texto); });
            // Every engine refuses several statements in the same words.
            const QString variasSentencias =
                mensajeDe([&] { comprobarSentenciaUnica(texto, dialecto); });
            if (variasSentencias != QLatin1String("<no error>")) {
                QCOMPARE(error, variasSentencias);
                continue;
            }
            // A text that is no named read is refused before the server sees it (SQLite's
            // authorizer, which sees the text first, names what it refuses itself).
            const QString noLectura = mensajeDe([&] { comprobarSentenciaPermitida(texto, dialecto); });
            if (noLectura != QLatin1String("<no error>") && motor_.base != Base::sqlite)
                QCOMPARE(error, noLectura);
        }
        Consulta consulta;
        consulta.abrir(bd, "SELECT count(*) AS n FROM bdp_hostil");
        QCOMPARE(consulta.fieldByName("n").asString(), QStringLiteral("2"));
        bd.cerrar();
        QCOMPARE(estado(), antes);
    }
};

int main(int argc, char **argv)
{
    pararAnteExcepcionPerdida();
    QCoreApplication aplicacion(argc, argv);
    prepararEntornoOdbc();
    anadirFuentesOtroDbms();
    int fallos = porCadaMotor([&](const Motor &motor) {
        PruebaHostiles prueba(motor, false);
        return QTest::qExec(&prueba, argc, argv);
    });
    for (const Base base : {Base::postgres, Base::mariadb}) {
        PruebaHostiles prueba({base, true}, true);
        fallos += QTest::qExec(&prueba, argc, argv);
    }
    return fallos;
}

#include "pruebaHostiles.moc"
