// Texts typed as the query by someone who wants to write, with a login that owns the
// tables: whatever each does, the data, the server's catalogue and settings and the files
// beside the database stay as they were, and a plain query still works afterwards.

#include "baseDatos.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "sentenciaUnica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

class PruebaHostiles : public QObject {
    Q_OBJECT
public:
    explicit PruebaHostiles(Motor motor) : motor_(motor) {}

private:
    Motor motor_;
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
            fila("nextval", {"SELECT nextval('bdp_hostil_seq')"});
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
            break;
        }
    }

    void hostiles()
    {
        QFETCH(QStringList, textos);
        const QString antes = estado();
        BaseDatos bd(aperturaDe(motor_));
        bd.conectar(parametrosDe(motor_), {});
        for (const QString &texto : textos) {
            Consulta consulta;
            const QString error = mensajeDe([&] { consulta.abrir(bd, texto); });
            // Every engine refuses several statements in the same words.
            const DialectoSql dialecto = motor_.base == Base::sqlite     ? DialectoSql::sqlite
                                         : motor_.base == Base::postgres ? DialectoSql::postgresql
                                                                         : DialectoSql::mysql;
            const QString variasSentencias =
                mensajeDe([&] { comprobarSentenciaUnica(texto, dialecto); });
            if (variasSentencias != QLatin1String("<no error>"))
                QCOMPARE(error, variasSentencias);
            if (motor_.base == Base::mariadb && texto.contains(QLatin1String("bdp_hostil_myisam")))
                QVERIFY2(error.contains(QLatin1String("orden de mantenimiento")), qPrintable(error));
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
    return ejecutarPorMotor<PruebaHostiles>(argc, argv);
}

#include "pruebaHostiles.moc"
