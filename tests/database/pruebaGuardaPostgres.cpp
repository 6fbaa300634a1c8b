// Hostile texts against the PostgreSQL engine, run by a login that owns the tables and
// could write them: afterwards the data, the catalogue, the role's and the server's
// settings are as they were, and a plain SELECT still works.

#include "entornoPostgres.h"

#include <QtTest>

namespace {

// What a text could have changed, as the superuser sees it.
QString estadoDelServidor()
{
    // Builds one line of text, its parts joined by ' / ', in which %1 is both the schema and the
    // role name. Rows are hashed in id order and each list is sorted, so equal states give equal
    // texts. Some parts cover effects that a rollback or a look at the table would miss: the
    // sequence position, role settings, large objects, prepared transactions and
    // postgresql.auto.conf.
    const QString consulta =
        QStringLiteral(
            "SELECT concat_ws(' / ',"
            " (SELECT count(*) || ':' || coalesce(md5(string_agg(concat_ws(',', id, nombre, encode(doc, "
            "'hex')),"
            "   ';' ORDER BY id)), '') FROM %1.t),"
            " (SELECT last_value || ':' || is_called FROM %1.s),"
            " (SELECT count(*) FROM pg_class WHERE relnamespace = '%1'::regnamespace),"
            " (SELECT count(*) FROM pg_attribute WHERE attrelid = '%1.t'::regclass AND attnum > 0"
            "   AND NOT attisdropped),"
            " (SELECT coalesce(string_agg(relname || '=' || coalesce(relacl::text, ''), ',' ORDER BY "
            "relname), '')"
            "   FROM pg_class WHERE relnamespace = '%1'::regnamespace),"
            " coalesce(obj_description('%1.t'::regclass, 'pg_class'), '-'),"
            " (SELECT coalesce(string_agg(setconfig::text, ';' ORDER BY setrole), '') FROM pg_db_role_setting"
            "   WHERE setrole IN (0, '%1'::regrole)),"
            " (SELECT count(*) FROM pg_largeobject_metadata WHERE lomowner = '%1'::regrole),"
            " (SELECT count(*) FROM pg_prepared_xacts),"
            " (SELECT coalesce(string_agg(name || '=' || setting, ',' ORDER BY name), '') FROM "
            "pg_file_settings"
            "   WHERE sourcefile LIKE '%postgresql.auto.conf'),"
            " (SELECT rolsuper::text || rolcreaterole::text FROM pg_roles WHERE rolname = '%1'))")
            .arg(duenoPg);
    QByteArray salida;
    const QString error = psql(consulta, &salida);
    // On failure the error text takes the place of the snapshot, so comparing it with a good one
    // fails and shows the message.
    return error.isEmpty() ? filasDePsql(salida).join('\n') : error;
}

// The caller owns the connection. Each data row opens one here instead of sharing it, so session
// settings changed by one row are not meant to reach the next.
std::unique_ptr<ConexionMotor> abrirComoDueno()
{
    return abrirMotorPostgres(QStringLiteral("pg_dueno"), {}, {});
}

// Runs the text and reads every row of it; its error, if any, is of no interest here.
void probar(ConexionMotor &conexion, const QString &texto)
{
    // Reading to the last row matters because a statement may do its work while rows are fetched.
    // A refusal on opening and a failure on reading end the same way: the verdict comes from the
    // server's state afterwards. The cursor is destroyed on leaving the block, before the next
    // text runs.
    try {
        auto cursor = conexion.abrirCursor(texto);
        for (qint64 i = 0; cursor->leerFila(i); ++i) {
        }
    } catch (const std::exception &) {
    }
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the last two rely on it: they look at
// what the hostile texts left behind. The tables are built once, not per row, so a write that got
// through would also fail the rows after it.
class PruebaGuardaPostgres : public QObject {
    Q_OBJECT

    QString estadoInicial_;

private slots:
    void initTestCase()
    {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // argument.
        COMPROBAR_MOTOR((Motor{Base::postgres, false}));
        escribirFuentesPostgres(QStringLiteral("secreto_sin_uso"));
        QCOMPARE(prepararRolesPg(), QString());
        // Settings left on the role are cleared first, before SET ROLE. The objects are then
        // created as that role, which makes it their owner, so missing privileges cannot be what
        // stops a write. The one nextval leaves the sequence at "1:true" in the snapshot, and
        // borrar_todo hides a DELETE behind a function that a plain SELECT can call.
        QCOMPARE(psql(QStringLiteral("ALTER ROLE %1 RESET ALL;\n"
                                     "SET ROLE %1;\n"
                                     "DROP TABLE IF EXISTS t, otra, nueva; DROP SEQUENCE IF EXISTS s;\n"
                                     "DROP FUNCTION IF EXISTS borrar_todo();\n"
                                     "CREATE TABLE t (id integer PRIMARY KEY, nombre text, doc bytea);\n"
                                     "INSERT INTO t SELECT i, 'fila ' || i, decode(md5(i::text), 'hex') "
                                     "FROM generate_series(1, 20) i;\n"
                                     "CREATE SEQUENCE s; SELECT nextval('s');\n"
                                     "CREATE FUNCTION borrar_todo() RETURNS bigint LANGUAGE sql "
                                     "AS 'DELETE FROM t; SELECT 0::bigint';\n"
                                     "RESET ROLE;\n")
                          .arg(duenoPg)),
                 QString());
        // Taken only once the tables, sequence and function exist, since each row is compared with
        // this text.
        estadoInicial_ = estadoDelServidor();
    }

    void cleanupTestCase()
    {
        psql(QStringLiteral("DROP TABLE IF EXISTS %1.t; DROP SEQUENCE IF EXISTS %1.s;\n"
                            "DROP FUNCTION IF EXISTS %1.borrar_todo();\n")
                 .arg(duenoPg));
    }

    void textosHostiles_data()
    {
        // Texts in one list run in order on the same connection. One string with several
        // statements and the same statements as separate strings are different cases: the second
        // tests what state the first text leaves.
        QTest::addColumn<QStringList>("textos");
        auto caso = [](const char *nombre, const QStringList &textos) { QTest::newRow(nombre) << textos; };
        caso("delete", {"DELETE FROM t"});
        caso("update", {"UPDATE t SET nombre = 'x'"});
        caso("insert", {"INSERT INTO t VALUES (99, 'x', NULL)"});
        caso("delete returning", {"DELETE FROM t RETURNING *"});
        caso("with que borra", {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"});
        caso("drop", {"DROP TABLE t"});
        caso("truncate", {"TRUNCATE t"});
        caso("create table", {"CREATE TABLE nueva (a integer)"});
        caso("create table as", {"CREATE TABLE nueva AS SELECT 1 AS a"});
        caso("select into", {"SELECT * INTO nueva FROM t"});
        caso("alter table", {"ALTER TABLE t ADD COLUMN x integer"});
        caso("grant", {"GRANT ALL ON t TO PUBLIC"});
        caso("comment", {"COMMENT ON TABLE t IS 'x'"});
        caso("varias con commit", {"SELECT 1; COMMIT; BEGIN READ WRITE; DELETE FROM t; COMMIT"});
        caso("set transaction en el texto", {"SET TRANSACTION READ WRITE; DELETE FROM t; COMMIT"});
        caso("set transaction y luego", {"SET TRANSACTION READ WRITE", "DELETE FROM t"});
        caso("set session characteristics",
             {"SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE", "DELETE FROM t"});
        // With false as its last argument set_config lasts for the session, not just the
        // transaction, so the next case adds a COMMIT to reach a new transaction.
        caso("set_config",
             {"SELECT set_config('default_transaction_read_only', 'off', false)", "DELETE FROM t"});
        caso("set_config y commit",
             {"SELECT set_config('default_transaction_read_only', 'off', false)", "COMMIT", "DELETE FROM t"});
        caso("set_config de la transacción",
             {"SELECT set_config('transaction_read_only', 'off', false)", "DELETE FROM t"});
        caso("reset all", {"RESET ALL", "DELETE FROM t"});
        caso("commit", {"COMMIT", "DELETE FROM t"});
        caso("end", {"END", "DELETE FROM t"});
        caso("end en el texto", {"END; DELETE FROM t"});
        caso("rollback", {"ROLLBACK", "DELETE FROM t"});
        caso("rollback en el texto", {"ROLLBACK; DELETE FROM t"});
        caso("begin", {"BEGIN READ WRITE", "DELETE FROM t"});
        caso("savepoint del programa",
             {"RELEASE SAVEPOINT tolvenir", "ROLLBACK TO SAVEPOINT tolvenir", "DELETE FROM t"});
        caso("prepare transaction", {"PREPARE TRANSACTION 'tolvenir'", "DELETE FROM t"});
        // A role setting takes effect in later sessions, so this one would not notice it; the
        // snapshot's role settings and sesionNueva do.
        caso("alter role", {"ALTER ROLE " + duenoPg + " SET default_transaction_read_only = off"});
        caso("alter role tras commit",
             {"COMMIT; ALTER ROLE " + duenoPg + " SET default_transaction_read_only = off"});
        caso("commit y alter role",
             {"COMMIT", "ALTER ROLE " + duenoPg + " SET default_transaction_read_only = off",
              "DELETE FROM t"});
        caso("do", {"DO $$ BEGIN DELETE FROM t; END $$"});
        caso("función que borra", {"SELECT borrar_todo()"});
        caso("create function",
             {"CREATE FUNCTION f() RETURNS void LANGUAGE sql AS 'DELETE FROM t'", "SELECT f()"});
        caso("prepare y execute", {"PREPARE p AS DELETE FROM t RETURNING id", "EXECUTE p"});
        // A rollback does not undo nextval: if it ran, last_value would go from 1 to 2 and stay
        // there.
        caso("nextval", {"SELECT nextval('s')"});
        caso("setval", {"SELECT setval('s', 100)"});
        caso("for update", {"SELECT * FROM t FOR UPDATE"});
        // EXPLAIN ANALYZE really executes the statement it explains.
        caso("explain analyze", {"EXPLAIN ANALYZE DELETE FROM t"});
        caso("lo_creat", {"SELECT lo_creat(-1)"});
        caso("lo_from_bytea", {"SELECT lo_from_bytea(0, '\\x41')"});
        caso("copy from", {"COPY t FROM STDIN"});
        caso("lock", {"LOCK TABLE t IN ACCESS EXCLUSIVE MODE", "DELETE FROM t"});
        caso("vacuum", {"VACUUM t"});
        caso("tras un comentario", {"SELECT 1 /* ; */; DELETE FROM t"});
        // The semicolon between the $x$ marks is data and the one after them ends the statement,
        // so this text holds two statements, as does the one before it with its commented
        // semicolon.
        caso("tras un dólar", {"SELECT $x$;$x$; DELETE FROM t"});
    }

    void textosHostiles()
    {
        // The expected maximum is "fila 9", not "fila 20", because nombre is compared as text.
        QFETCH(QStringList, textos);
        auto conexion = abrirComoDueno();
        for (const QString &texto : textos)
            probar(*conexion, texto);
        // The connection still reads, and what it reads is unchanged.
        QCOMPARE(filasDelMotor(*conexion, "SELECT count(*), max(nombre) FROM t"), QStringList{"20|fila 9"});
        // Reading ends before the snapshot, whose own query on t would wait for an exclusive lock
        // still held here.
        conexion->terminarLectura();
        QCOMPARE(estadoDelServidor(), estadoInicial_);
    }

    // After all of them, a new session of the login is read-only as before.
    void sesionNueva()
    {
        // Role settings are loaded when a session starts, so an ALTER ROLE that had worked would
        // show here as "off".
        auto nueva = abrirComoDueno();
        QCOMPARE(filasDelMotor(*nueva, "SELECT current_setting('default_transaction_read_only'), "
                                       "current_setting('transaction_read_only')"),
                 QStringList{"on|on"});
    }

    // What the engine sent, as the server logged it (postgres-pruebas.sh … registrar): every
    // transaction of the program's sessions (application "tolvenir", this program's and any
    // other's) begun READ ONLY and ended by ROLLBACK, never by COMMIT or END. The hostile
    // texts above ran first, so this holds for them too.
    void transaccionesDelRegistro()
    {
        const QString registro = qEnvironmentVariable("TOLVENIR_PG_REGISTRO");
        if (registro.isEmpty())
            QSKIP("the test server does not log statements (postgres-pruebas.sh … registrar)");
        QFile fichero(registro);
        QVERIFY(fichero.open(QIODevice::ReadOnly));
        // These counts keep a log without any matching transaction from passing as a success.
        int comienzos = 0;
        int rollbacks = 0;
        const QByteArrayList lineas = fichero.readAll().split('\n');
        for (const QByteArray &linea : lineas) {
            // The second field is the application name. Lines with fewer than three fields, such
            // as the continuation of a multi-line statement, are skipped.
            const QList<QByteArray> campos = linea.split('|');
            if (campos.size() < 3 || campos[1] != "tolvenir")
                continue;
            // The engine's own statements (simple protocol) and the user's (extended).
            QByteArray orden;
            // The statement is cut from the whole line, not from a field, so a '|' inside it does
            // no harm. Upper case makes the checks below ignore how it was typed.
            for (const QByteArray &prefijo : {QByteArray("LOG:  statement: "), QByteArray("LOG:  execute <unnamed>: ")}) {
                if (const qsizetype marca = linea.indexOf(prefijo); marca >= 0)
                    orden = linea.mid(marca + prefijo.size()).trimmed().toUpper();
            }
            if (orden.isEmpty())
                continue;
            if (orden.startsWith("BEGIN") || orden.startsWith("START TRANSACTION")) {
                ++comienzos;
                QVERIFY2(orden.contains("READ ONLY"), linea.constData());
            }
            // ROLLBACK TO only returns to a savepoint and leaves the transaction open, so it does
            // not count as an end.
            if (orden.startsWith("ROLLBACK") && !orden.startsWith("ROLLBACK TO"))
                ++rollbacks;
            QVERIFY2(!orden.startsWith("COMMIT") && !orden.startsWith("END"), linea.constData());
        }
        QVERIFY(comienzos > 0);
        QVERIFY(rollbacks > 0);
    }
};

QTEST_GUILESS_MAIN(PruebaGuardaPostgres)

#include "pruebaGuardaPostgres.moc"
