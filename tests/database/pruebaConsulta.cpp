// The query run and the result-set operations the extraction relies on.

#include "baseDatos.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "odbc/motorOdbc.h"
#include "modeloResultado.h"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Fills the table bdp_consulta with rows computed from their number, then runs queries over it and
// compares what comes back with the same functions that made the rows. Writing goes through
// separate connections from conexionEscritura, reading through Consulta objects on the shared
// connection bd_. initTestCase has to run first, because it commits the rows and then opens bd_.
// The tests leave bdp_consulta as it was filled, so they don't depend on each other's order, and a
// test that makes a query fail or stop must leave bd_ able to read. The tests that have their
// session ended or need a fresh connection open their own BaseDatos.
constexpr int numeroFilas = 250;

// The ñ makes every comparison of a name a check of the text conversion too. The result goes into
// a quoted SQL literal without escaping, so it must not contain a single quote, and it has to fit
// varchar(40).
QString nombreDe(int id)
{
    return QStringLiteral("fichero_ñ%1.bin").arg(id);
}

// The € lies outside Latin-1, so a conversion through a one-byte Latin-1 text would show. As with
// nombreDe, the text is pasted between single quotes in the INSERT.
QString notaDe(int id)
{
    return QStringLiteral("nota de ñandú número %1 €").arg(id);
}

// The expected document of a row, or nullopt for SQL NULL. It has to give the same bytes on each
// call, since the tests compute it again instead of keeping what was inserted.
std::optional<QByteArray> documentoDe(int id)
{
    // Ids 10, 20 and so on up to 250 have no document, 25 rows in all, so a walk over the table
    // keeps switching between null and filled values.
    if (id % 10 == 0)
        return std::nullopt;
    // Both arguments depend on the id: row 7 calls patron(107, 7), row 8 patron(108, 8). A
    // document read from a neighbouring row is meant to show up as different bytes.
    return patron(100 + id, id);
}

// Joins the pieces in the order the callback gets them. A null document and an empty one both end
// as an empty array, so a test that must tell them apart also asks isNull().
QByteArray documentoActual(Consulta &consulta, const QString &campo)
{
    QByteArray bytes;
    consulta.fieldByName(campo).leerDocumento([&](const char *datos, qint64 n) { bytes.append(datos, n); });
    return bytes;
}

// Asks the model for more rows until it has none left, as a view does when it is scrolled to the
// end. This reads ahead of the current record without moving it, which firstTrasLeerAdelante and
// registroActualTrasLeerAdelante depend on.
void leerTodoEnLaRejilla(ModeloResultado *modelo)
{
    while (modelo->canFetchMore({}))
        modelo->fetchMore({});
}

} // namespace

class PruebaConsulta : public QObject {
    Q_OBJECT
public:
    explicit PruebaConsulta(Motor motor) : motor_(motor) {}

private:
    Motor motor_;
    // Must stay declared after motor_: members are initialised in order of declaration, and this
    // initialiser reads motor_.
    BaseDatos bd_{aperturaDe(motor_)};

    // The ORDER BY ties position to id: the record at zero-based position n has id n + 1, which
    // many expectations below count on. The column list is free so that a test can choose where
    // the document stands in the row.
    QString todas(const QString &columnas = "id, nombre, doc, nota")
    {
        return "SELECT " + columnas + " FROM bdp_consulta ORDER BY id";
    }

private slots:
    // Qt Test calls this before the other slots. The table is dropped and built again, so rows
    // left by an earlier run don't count.
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_consulta");
        c->ejecutar("CREATE TABLE bdp_consulta (id integer, nombre varchar(40), doc " + tipoDocumento(motor_.base)
                    + ", nota " + tipoTextoLargo(motor_.base) + ")");
        // Puts all 250 inserts in one transaction instead of committing each by itself. They then
        // need the explicit commit after the loop: without it bd_, which is another connection,
        // would not see them.
        c->fijarAtributo(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
        for (int id = 1; id <= numeroFilas; ++id) {
            // The document travels as the bound parameter "?", the texts as literals. The first
            // arg() fills %1; the second takes both texts in one call, so they are put in together
            // and a "%" sequence inside the name could not be taken for a marker.
            ejecutarConBinario(*c,
                               QStringLiteral("INSERT INTO bdp_consulta VALUES (%1, '%2', ?, '%3')")
                                   .arg(id)
                                   .arg(nombreDe(id), notaDe(id)),
                               documentoDe(id));
        }
        // Commits before bd_ connects. The check matters, as a failed commit would otherwise
        // appear later as missing rows in unrelated tests.
        comprobarOdbc(SQLEndTran(SQL_HANDLE_DBC, c->handle(), SQL_COMMIT), SQL_HANDLE_DBC, c->handle());
        bd_.conectar(parametrosDe(motor_), {});
    }

    // A query that runs long, stopped from another thread while it waits on the server (as
    // the window's Escape and tolvenir-tarea's Ctrl+C do): the open fails or, where the
    // server ends a cancelled SLEEP() as a normal one (MariaDB), ends at once; nothing of it
    // is left running on the server, and the connection reads on.
    void consultaCancelada()
    {
        // Each text runs far longer than the test: an hour's sleep on the servers, and on SQLite a
        // recursive count up to 9,000,000,000. A quick end can therefore only come from the cancel
        // or from an error.
        const QString larga =
            motor_.base == Base::sqlite
                ? "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 9000000000) "
                  "SELECT count(*) AS n FROM r"
            : motor_.base == Base::postgres ? "SELECT pg_sleep(3600) AS n"
                                            : "SELECT SLEEP(3600) AS n";
        Consulta consulta;
        // Written by the thread that runs the query and read by the cancelling one, hence atomic.
        std::atomic<bool> terminado = false;
        const QString error = mensajeDe([&] {
            // The third argument receives the blocking work and has to run it. Wrapping it here
            // lets the cancelling thread start just before the work and end just after it.
            consulta.abrir(bd_, larga, [&](const std::function<void()> &trabajo) {
                std::thread cancelador([&] {
                    using namespace std::chrono_literals;
                    // Gives the query time to reach the server before the first cancel.
                    std::this_thread::sleep_for(300ms);
                    // One cancel could fall between two calls and stop nothing, so it is repeated
                    // every 200 ms until the work has returned.
                    while (!terminado) {
                        bd_.cancelarConsulta();
                        std::this_thread::sleep_for(200ms);
                    }
                });
                // Destroying a std::thread that was not joined ends the whole program, so the
                // failing path must join as well before it passes the error on. The flag is set
                // before join() on both paths; the other way round, the cancelling loop would not
                // end and join() would wait forever.
                try {
                    trabajo();
                } catch (...) {
                    terminado = true;
                    cancelador.join();
                    throw;
                }
                terminado = true;
                cancelador.join();
            });
        });
        // An interrupted SLEEP() returns 1 rather than an error, so an open without error is
        // accepted on MariaDB if it read that 1. On the other engines the cancel has to arrive as
        // an error.
        if (motor_.base == Base::mariadb && error == QLatin1String("<no error>"))
            QCOMPARE(consulta.fieldByName("n").asString(), QStringLiteral("1"));
        else
            QVERIFY2(error != QLatin1String("<no error>"), qPrintable(error));
        consulta.cerrar();
        // Leaves the server time to wind the statement down before its list of activity is read.
        QTest::qWait(2000);
        auto c = conexionEscritura(motor_);
        // This query holds the text it searches for, so it would find itself; leaving out its own
        // backend avoids that. The MariaDB query below leaves out its own connection_id() for the
        // same reason.
        if (motor_.base == Base::postgres)
            QCOMPARE(valorUnico(*c, "SELECT count(*) FROM pg_stat_activity WHERE usename = current_user "
                                    "AND state = 'active' AND query LIKE '%pg_sleep(3600)%' "
                                    "AND pid <> pg_backend_pid()"),
                     QStringLiteral("0"));
        if (motor_.base == Base::mariadb)
            QCOMPARE(valorUnico(*c, "SELECT count(*) FROM information_schema.processlist WHERE "
                                    "info LIKE '%SLEEP(3600)%' AND id <> connection_id()"),
                     QStringLiteral("0"));
        // Uses the same bd_ without connecting again, which shows that the cancel stopped the
        // statement and not the connection.
        consulta.abrir(bd_, "SELECT count(*) AS n FROM bdp_consulta");
        QCOMPARE(consulta.fieldByName("n").asString(), QString::number(numeroFilas));
    }

    // A cancel that comes while nothing waits on the server (between two of the engine's
    // calls, as the repeated cancel often does) leaves an open result alone: every row still
    // reads. Through ODBC only: sqlite3_interrupt stops whatever statement is pending.
    void cancelarSinNadaEnCurso()
    {
        if (!motor_.odbc)
            QSKIP("the native engines are cancelled only while a call runs");
        Consulta consulta;
        consulta.abrir(bd_, todas("id"));
        bd_.cancelarConsulta();
        int filas = 0;
        // filas is raised before the comparison, so the first record must be id 1, the second id
        // 2, and a skipped or repeated row fails at once. The count after the loop catches a
        // result that ends early without an error.
        for (; !consulta.eof(); consulta.next())
            QCOMPARE(consulta.fieldByName("id").asString(), QString::number(++filas));
        QCOMPARE(filas, numeroFilas);
    }

    // A result left alone lets go of the server (no transaction, so no lock and no old
    // snapshot) and executes again when it is read on.
    void reposoSueltaElServidor()
    {
        // The result may rest for 300 ms before it lets go; the wait of 1000 ms below is well
        // beyond that. qWait also keeps the event loop running meanwhile, which a plain sleep
        // would not.
        Consulta consulta(std::chrono::milliseconds(300));
        consulta.abrir(bd_, "SELECT id AS reposo_unico FROM bdp_consulta ORDER BY id");
        consulta.next();
        QCOMPARE(consulta.fieldByName("reposo_unico").asString(), QStringLiteral("2"));
        // The read's transaction holds a lock on the table while it lasts.
        const QString enServidor = "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                   "WHERE c.relname = 'bdp_consulta' AND l.pid <> pg_backend_pid()";
        // Checks that the lock exists before the pause; otherwise the 0 expected afterwards would
        // prove nothing.
        if (motor_.base == Base::postgres)
            QCOMPARE(valorUnico(*conexionEscritura(motor_), enServidor), QStringLiteral("1"));
        QTest::qWait(1000);
        if (motor_.base == Base::postgres)
            QCOMPARE(valorUnico(*conexionEscritura(motor_), enServidor), QStringLiteral("0"));
        // The position has to survive the release: record 2 was current, so the reading goes on
        // with 3, and prior() comes back to 2.
        consulta.next();
        QCOMPARE(consulta.fieldByName("reposo_unico").asString(), QStringLiteral("3"));
        consulta.prior();
        QCOMPARE(consulta.fieldByName("reposo_unico").asString(), QStringLiteral("2"));
    }

    // The test stands on id 3, the third of four rows, when the change is committed. Each case
    // alters in a different way what a new execution finds at that position.
    void filasCambiadasTrasElReposo_data()
    {
        QTest::addColumn<QString>("cambio");  // what another session commits meanwhile
        QTest::addColumn<bool>("notado");
        QTest::newRow("nada cambia") << QString() << false;
        // The rows move up: the third is now id 4, so going by position alone would give the
        // document of n4 under the name n3.
        QTest::newRow("una fila anterior borrada") << "DELETE FROM bdp_cambia WHERE id = 1" << true;
        // Two rows are left, so the third position no longer exists.
        QTest::newRow("la fila borrada") << "DELETE FROM bdp_cambia WHERE id >= 3" << true;
        // Position and id still agree and only the name differs, so comparing the id would not be
        // enough.
        QTest::newRow("otro nombre") << "UPDATE bdp_cambia SET nombre = 'otro' WHERE id = 3" << true;
    }

    // A result left alone lets go of the server; meanwhile another session changes the rows.
    // The current record's document then comes from a new execution: a row that is no longer
    // the one shown is refused, never another record's document under this record's name.
    void filasCambiadasTrasElReposo()
    {
        QFETCH(QString, cambio);
        QFETCH(bool, notado);
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_cambia");
        c->ejecutar("CREATE TABLE bdp_cambia (id integer, nombre varchar(10), doc " + tipoDocumento(motor_.base)
                    + ")");
        // %1 stands twice in the text and one arg() fills both: id 3 gives VALUES (3, 'n3', ?).
        for (int id = 1; id <= 4; ++id)
            ejecutarConBinario(*c, QStringLiteral("INSERT INTO bdp_cambia VALUES (%1, 'n%1', ?)").arg(id),
                               patron(300, id));
        Consulta consulta(std::chrono::milliseconds(300));
        consulta.abrir(bd_, "SELECT id, nombre, doc FROM bdp_cambia ORDER BY id");
        consulta.next();
        consulta.next();
        // Reads the name but not the document before the pause, so that the document has to be
        // fetched after the other session's change.
        QCOMPARE(consulta.fieldByName("nombre").asString(), QStringLiteral("n3"));
        QTest::qWait(1000);
        if (!cambio.isEmpty())
            c->ejecutar(cambio);
        QByteArray documento;
        const QString error = mensajeDe([&] { documento = documentoActual(consulta, "doc"); });
        if (notado) {
            QCOMPARE(error, QStringLiteral("tcConsulta: Record not found: the result changed"));
        } else {
            QCOMPARE(error, QStringLiteral("<no error>"));
            QVERIFY(documento == patron(300, 3));
        }
        consulta.cerrar();
    }

    // The server ends the session, and the read-only transaction with it, while a result is
    // open and idle (an administrator's kill, an idle timeout): the reads that follow fail
    // with the server's reason rather than end the result early (unless the driver had it
    // all before), and the query run again on a new connection ("Ejecutar") reads whole.
    void sesionTerminadaPorElServidor()
    {
        if (motor_.base == Base::sqlite)
            QSKIP("no server to end the session");
        const bool postgres = motor_.base == Base::postgres;
        // A connection of its own, because its session is about to be killed and bd_ must stay
        // usable for the other tests.
        BaseDatos bd(aperturaDe(motor_));
        bd.conectar(parametrosDe(motor_), {});
        Consulta consulta;
        // A million rows make it unlikely that the driver already holds the whole result when the
        // session ends. The first column carries the session's own id, which terminarSesion needs.
        consulta.abrir(bd, "SELECT " + columnaIdSesion(motor_.base)
                               + (postgres ? ", i FROM generate_series(1, 1000000) i" : ", seq AS i FROM seq_1_to_1000000"));
        terminarSesion(motor_, consulta.fieldByName("pid").asString());
        QTest::qWait(200);
        const QString error = mensajeDe([&] { consulta.last(); });
        // Without an error the last row must be number 1000000. A smaller number would mean that
        // the lost session was taken for the end of the data.
        if (error == QLatin1String("<no error>"))
            QCOMPARE(consulta.fieldByName("i").asString(), QStringLiteral("1000000"));
        consulta.cerrar();
        bd.conectar(parametrosDe(motor_), {});
        consulta.abrir(bd, "SELECT count(*) AS n FROM bdp_consulta");
        QCOMPARE(consulta.fieldByName("n").asString(), QString::number(numeroFilas));
    }

    // A colon followed by a name is a parameter, and as no values are given the open must fail
    // naming it. Inside quotes, or followed by a space, the colon is plain text. The name ends
    // before a closing parenthesis or a line break, so ":uno)" is reported as 'uno'.
    void marcadoresDeParametro_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");  // the value of column "x", or the error
        QTest::newRow("marcador") << "SELECT id AS x FROM bdp_consulta WHERE id = :id"
                                  << "tcConsulta: No value for parameter 'id'";
        QTest::newRow("termina en paréntesis") << "SELECT id AS x FROM bdp_consulta WHERE id IN (:uno)"
                                               << "tcConsulta: No value for parameter 'uno'";
        QTest::newRow("termina en salto") << "SELECT id AS x FROM bdp_consulta WHERE id = :p\n"
                                          << "tcConsulta: No value for parameter 'p'";
        QTest::newRow("entre comillas simples") << "SELECT ':id' AS x" << ":id";
        // The column is called x:y, so the expected "<no x>" shows that its name arrived whole.
        QTest::newRow("entre comillas dobles") << "SELECT 1 AS \"x:y\"" << "<no x>";
        QTest::newRow("dos puntos entre comillas") << "SELECT 'a::b' AS x" << "a::b";
        QTest::newRow("dos puntos solos") << "SELECT 'a' AS x -- nota: b" << "a";
        if (motor_.base == Base::postgres) {
            // Two colons stand for one: a cast needs four.
            QTest::newRow("cast escrito con cuatro") << "SELECT 5::::int4 AS x" << "5";
            QTest::newRow("comillas invertidas") << "SELECT 1 AS x WHERE '`' = '`'" << "1";
        } else {
            QTest::newRow("comillas invertidas") << "SELECT 1 AS `x:y`" << "<no x>";
        }
    }

    void marcadoresDeParametro()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        Consulta consulta;
        const QString error = mensajeDe([&] { consulta.abrir(bd_, texto); });
        // The prefix tells the two kinds of expectation apart: an error text or a value. After a
        // refused parameter the query is inactive, but the connection stays open.
        if (esperado.startsWith("tcConsulta:")) {
            QCOMPARE(error, esperado);
            QVERIFY(!consulta.active());
            QVERIFY(bd_.abierta());
            return;
        }
        QCOMPARE(error, QStringLiteral("<no error>"));
        // Compares the name exactly instead of using fieldByName, which ignores case and throws
        // when the field is missing.
        QCOMPARE(consulta.numeroCampos() == 1 && consulta.campo(0).nombre() == "x"
                     ? consulta.campo(0).asString()
                     : QStringLiteral("<no x>"),
                 esperado);
    }

    void castConDosPuntosLlegaComoUno()
    {
        if (motor_.base != Base::postgres)
            QSKIP("only PostgreSQL has the :: cast");
        Consulta consulta;
        // "5::int4" reaches the server as "5:int4".
        const QString error = mensajeDe([&] { consulta.abrir(bd_, "SELECT 5::int4 AS x"); });
        QVERIFY2(error.contains("syntax error"), qPrintable(error));
    }

    void sinConjuntoDeResultados_data()
    {
        QTest::addColumn<QString>("texto");
        // A named read without a result set on each engine.
        const char *orden = motor_.base == Base::sqlite     ? "PRAGMA shrink_memory"
                            : motor_.base == Base::postgres ? "SELECT 1 AS x INTO TEMP bdp_consulta_nueva"
                                                            : "SELECT 1 INTO @x";
        QTest::newRow("orden") << QString(orden);
        // MariaDB is left out because it answers an empty text with an error of its own, which
        // errorDelMotor_data covers.
        if (motor_.base != Base::mariadb)
            QTest::newRow("texto vacío") << "";
    }

    void sinConjuntoDeResultados()
    {
        QFETCH(QString, texto);
        Consulta consulta;
        QCOMPARE(mensajeDe([&] { consulta.abrir(bd_, texto); }),
                 QStringLiteral("Error creating cursor handle"));
        QVERIFY(!consulta.active());
        QVERIFY(bd_.abierta());
    }

    void errorDelMotor_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("contiene");
        QTest::newRow("tabla desconocida") << "SELECT * FROM bdp_no_existe" << "bdp_no_existe";
        // MariaDB's driver refuses an empty text itself; its own engine passes on the server's
        // refusal.
        if (motor_.base == Base::mariadb)
            QTest::newRow("texto vacío") << ""
                                         << (motor_.odbc ? "Syntax error or access violation" : "Query was empty");
    }

    void errorDelMotor()
    {
        QFETCH(QString, texto);
        QFETCH(QString, contiene);
        Consulta consulta;
        const QString error = mensajeDe([&] { consulta.abrir(bd_, texto); });
        // Looks for a piece of the message, since the text around it depends on the engine and the
        // driver.
        QVERIFY2(error != "<no error>" && error.contains(contiene), qPrintable(error));
        QVERIFY(!consulta.active());
        // The connection stays open and the next query runs.
        consulta.abrir(bd_, "SELECT id FROM bdp_consulta WHERE id = 3");
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("3"));
    }

    // Repeated names get the column's index as suffix, and case doesn't make them different: id,
    // id, ID become id, id_1, ID_2. The fourth column is really called id_1, which is already
    // taken by then, so it becomes id_1_1.
    void nombresRepetidos()
    {
        Consulta consulta;
        consulta.abrir(bd_, "SELECT id, id * 2 AS id, id * 3 AS \"ID\", nombre AS id_1 FROM bdp_consulta "
                            "WHERE id = 4");
        QStringList nombres;
        for (int i = 0; i < consulta.numeroCampos(); ++i)
            nombres << consulta.campo(i).nombre();
        QCOMPARE(nombres.mid(1), QStringList({"id_1", "ID_2", "id_1_1"}));
        QCOMPARE(nombres.first().toLower(), QStringLiteral("id"));
        QCOMPARE(consulta.fieldByName("ID").asString(), QStringLiteral("4"));
        // Finds the third column, id * 3, so 4 gives 12. The value shows that the new name leads
        // to the right column and not just to an existing one.
        QCOMPARE(consulta.fieldByName("Id_2").asString(), QStringLiteral("12"));
        QCOMPARE(consulta.fieldByName("id_1_1").asString(), nombreDe(4));
    }

    void tiposDeColumna_data()
    {
        QTest::addColumn<QString>("tipoDeclarado");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("lob");
        // Uses the declared type as the name of the data row too, so it must be unique within an
        // engine. The last argument is what isBlob() has to answer.
        auto fila = [](const char *declarado, const char *tipo, bool lob) {
            QTest::newRow(declarado) << QString(declarado) << QString(tipo) << lob;
        };
        fila("integer", "Integer", false);
        fila("smallint", "Smallint", false);
        fila("bigint", "Largeint", false);
        fila("real", "Float", false);
        fila("date", "Date", false);
        fila("time", "Time", false);
        fila("timestamp", "DateTime", false);
        fila("char(5)", "String", false);
        fila("varchar(20)", "String", false);
        fila("text", "Memo", true);
        switch (motor_.base) {
        case Base::sqlite:
            fila("double", "Float", false);
            fila("boolean", "Boolean", false);
            fila("clob", "Memo", true);
            fila("blob", "Blob", true);
            fila("binary(8)", "Bytes", false);
            fila("varbinary(8)", "VarBytes", false);
            fila("longvarchar", "Memo", true);
            fila("longvarbinary", "Blob", true);
            break;
        case Base::postgres:
            fila("double precision", "Float", false);
            fila("numeric(10,2)", "BCD", false);
            fila("boolean", "Boolean", false);
            fila("timestamptz", "DateTime", false);
            fila("uuid", "Guid", false);
            fila("bytea", "Blob", true);
            fila("xml", "Memo", true);
            fila("lo", "Blob", true);
            break;
        case Base::mariadb:
            fila("double", "Float", false);
            fila("decimal(10,2)", "BCD", false);
            // No type of its own: a tinyint(1).
            fila("boolean", "Smallint", false);
            fila("datetime", "DateTime", false);
            fila("binary(8)", "Bytes", false);
            fila("varbinary(8)", "VarBytes", false);
            fila("tinyblob", "Blob", true);
            fila("mediumblob", "Blob", true);
            fila("longblob", "Blob", true);
            fila("mediumtext", "Memo", true);
            fila("longtext", "Memo", true);
            fila("json", "Memo", true);
            break;
        }
    }

    // The table stays empty, so the type has to come from the description of the column and not
    // from a value.
    void tiposDeColumna()
    {
        QFETCH(QString, tipoDeclarado);
        QFETCH(QString, tipo);
        QFETCH(bool, lob);
        auto c = conexionEscritura(motor_);
        // The type "lo" belongs to an extension, which must exist before CREATE TABLE can name it.
        if (motor_.base == Base::postgres && tipoDeclarado == "lo")
            c->ejecutar("CREATE EXTENSION IF NOT EXISTS lo");
        c->ejecutar("DROP TABLE IF EXISTS bdp_tipos");
        c->ejecutar("CREATE TABLE bdp_tipos (c " + tipoDeclarado + ")");
        // Closes the writing connection before the reading one opens.
        c.reset();
        // psqlODBC looks the "lo" type up when it connects.
        BaseDatos bd(aperturaDe(motor_));
        bd.conectar(parametrosDe(motor_), {});
        Consulta consulta;
        consulta.abrir(bd, "SELECT c FROM bdp_tipos");
        QCOMPARE(consulta.fieldByName("c").tipo(), tipo);
        QCOMPARE(consulta.fieldByName("c").isBlob(), lob);
    }

    // An empty result is active and at its end at the same time. Its columns still exist, so
    // fields can be asked for and give null, an empty text and an empty document, while first()
    // and next() change nothing.
    void resultadoVacio()
    {
        Consulta consulta;
        consulta.abrir(bd_, "SELECT id, nombre, doc, nota FROM bdp_consulta WHERE id < 0");
        QVERIFY(consulta.active());
        QVERIFY(consulta.eof());
        consulta.first();
        QVERIFY(consulta.eof());
        QCOMPARE(consulta.modelo()->rowCount(), 0);
        QCOMPARE(consulta.modelo()->columnCount(), 4);
        for (const char *nombre : {"id", "nombre", "doc", "nota"}) {
            Campo &campo = consulta.fieldByName(nombre);
            QVERIFY(campo.isNull());
            QCOMPARE(campo.asString(), QString());
        }
        QCOMPARE(documentoActual(consulta, "doc"), QByteArray());
        consulta.next();
        QVERIFY(consulta.eof());
    }

    void firstTrasLeerAdelante()
    {
        Consulta consulta;
        consulta.abrir(bd_, todas());
        leerTodoEnLaRejilla(consulta.modelo());
        QCOMPARE(consulta.modelo()->rowCount(), numeroFilas);
        // The count starts from the first record although the grid has already read all 250: three
        // steps lead to id 4.
        for (int i = 0; i < 3; ++i)
            consulta.next();
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("4"));
        consulta.first();
        QVERIFY(!consulta.eof());
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("1"));
        QCOMPARE(documentoActual(consulta, "doc"), *documentoDe(1));
        consulta.next();
        QCOMPARE(consulta.fieldByName("nota").asString(), notaDe(2));
        QCOMPARE(documentoActual(consulta, "doc"), *documentoDe(2));
    }

    // The rows are 248, 249 and 250. Arriving at the last is not yet the end: eof turns true on
    // the next() after it, and the record stays on 250. A loop on eof() therefore still handles
    // the last row.
    void nextEnElUltimo()
    {
        Consulta consulta;
        consulta.abrir(bd_, "SELECT id FROM bdp_consulta WHERE id > 247 ORDER BY id");
        consulta.next();
        consulta.next();
        QVERIFY(!consulta.eof());
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("250"));
        consulta.next();
        QVERIFY(consulta.eof());
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("250"));
        consulta.next();
        QVERIFY(consulta.eof());
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("250"));
    }

    void fieldByNameSinDistinguirMayusculas()
    {
        Consulta consulta;
        consulta.abrir(bd_, "SELECT id, nombre\nFROM bdp_consulta\nWHERE id = 7");
        QCOMPARE(consulta.fieldByName("NOMBRE").asString(), nombreDe(7));
        // The field reports the column's own spelling, not the one it was looked up with.
        QCOMPARE(consulta.fieldByName("Nombre").nombre(), QStringLiteral("nombre"));
        QCOMPARE(mensajeDe([&] { consulta.fieldByName("falta"); }),
                 QStringLiteral("tcConsulta: Field 'falta' not found"));
    }

    // Row 9 has a document and row 10 has none, so one next() crosses from filled to null. The
    // note of row 10 is filled, so null belongs to the field and not to the record.
    void nuloYVacio()
    {
        Consulta consulta;
        consulta.abrir(bd_, "SELECT id, doc, nota FROM bdp_consulta WHERE id IN (9, 10) ORDER BY id");
        QVERIFY(!consulta.fieldByName("doc").isNull());
        consulta.next();
        QVERIFY(consulta.fieldByName("doc").isNull());
        QVERIFY(!consulta.fieldByName("nota").isNull());
        QCOMPARE(documentoActual(consulta, "doc"), QByteArray());
    }

    // The record the grid marks as current is the one extracted, also after the grid's
    // cursor has read past it.
    void registroActualTrasLeerAdelante()
    {
        Consulta consulta;
        consulta.abrir(bd_, todas());
        // Positions count from zero, so 5 is the record with id 6.
        consulta.irARegistro(5);
        leerTodoEnLaRejilla(consulta.modelo());
        QCOMPARE(consulta.fieldByName("nombre").asString(), nombreDe(6));
        QCOMPARE(documentoActual(consulta, "doc"), *documentoDe(6));
        // Read twice: the driver gives a column once, the result set re-positions.
        QCOMPARE(documentoActual(consulta, "doc"), *documentoDe(6));
        QCOMPARE(consulta.fieldByName("nota").asString(), notaDe(6));
        QCOMPARE(consulta.fieldByName("nota").asString(), notaDe(6));
    }

    // The two orders place the document before and after the columns read with it. Reading the
    // name first, when the document stands first in the row, means going back to an earlier
    // column.
    void recorridoCompleto_data()
    {
        QTest::addColumn<QString>("columnas");
        QTest::newRow("documento primero") << "doc, nombre, nota, id";
        QTest::newRow("documento último") << "id, nota, nombre, doc";
    }

    // As the batch extraction walks: the file name first, then the document.
    void recorridoCompleto()
    {
        QFETCH(QString, columnas);
        Consulta consulta;
        consulta.abrir(bd_, todas(columnas));
        consulta.disableControls();
        consulta.first();
        int id = 0;
        while (!consulta.eof()) {
            ++id;
            QCOMPARE(consulta.fieldByName("nombre").asString(), nombreDe(id));
            QCOMPARE(consulta.fieldByName("nota").asString(), notaDe(id));
            // Asked apart from the bytes, because documentoActual gives the same empty array for
            // null as for empty.
            QCOMPARE(consulta.fieldByName("doc").isNull(), !documentoDe(id).has_value());
            QCOMPARE(documentoActual(consulta, "doc"), documentoDe(id).value_or(QByteArray()));
            consulta.next();
        }
        consulta.enableControls();
        // Catches a walk that stopped too soon, which the comparisons inside the loop can't
        // notice.
        QCOMPARE(id, numeroFilas);
    }

    void lecturaEnOrden_data() { recorridoCompleto_data(); }

    // A driver without SQL_GD_ANY_ORDER: each document comes from a statement of its own,
    // so the row's other columns stay readable after it.
    void lecturaEnOrden()
    {
        QFETCH(QString, columnas);
        if (!motor_.odbc)
            QSKIP("an ODBC driver's rule");
        auto conexion = conexionEscritura(motor_);
        // Works on the cursor directly, with the capabilities given by hand, so that this way of
        // reading is tested whatever the installed driver can do.
        CursorOdbc cursor(*conexion, todas(columnas), CapacidadesOdbc{false, true});
        int doc = -1, nombre = -1;
        // Looks the indexes up by name because the two data rows order the columns differently.
        for (int c = 0; c < int(cursor.columnas().size()); ++c) {
            if (cursor.columnas()[size_t(c)].nombre == "doc")
                doc = c;
            if (cursor.columnas()[size_t(c)].nombre == "nombre")
                nombre = c;
        }
        // Steps of seven visit ids 1, 8, 15 up to 246, so the cursor also has to pass over unread
        // rows. Ids 50, 120 and 190 are among them and have no document, so null is covered too.
        // The cursor counts rows from zero, hence id - 1.
        for (int id = 1; id <= numeroFilas; id += 7) {
            QVERIFY(cursor.leerFila(id - 1));
            QByteArray bytes;
            const LecturaBinaria leida = cursor.leerBinario(id - 1, doc, [&](const char *datos, qint64 n) {
                bytes.append(datos, n);
            });
            QCOMPARE(leida.nulo, !documentoDe(id).has_value());
            QCOMPARE(bytes, documentoDe(id).value_or(QByteArray()));
            // Read after the document on purpose: this is the column that must still be available.
            QCOMPARE(cursor.leerTexto(id - 1, nombre).value_or(QString()), nombreDe(id));
        }
    }

    // Opens again without closing first. The new result starts at its first record and not at the
    // third, where the old one stood.
    void ejecutarOtraVez()
    {
        Consulta consulta;
        consulta.abrir(bd_, todas());
        consulta.next();
        consulta.next();
        consulta.abrir(bd_, todas());
        QCOMPARE(consulta.fieldByName("id").asString(), QStringLiteral("1"));
    }

    // The calls are counted: two disables need two enables. The moves to rows 1 and 2 happen while
    // the count is above zero, so the model stays on row 0 and signals nothing. The last enable
    // reports them together, as one signal with row 2.
    void controlesContados()
    {
        Consulta consulta;
        consulta.abrir(bd_, todas());
        // Created after abrir, so that signals from the opening are not counted.
        QSignalSpy movimientos(consulta.modelo(), &ModeloResultado::registroActualCambiado);
        consulta.disableControls();
        consulta.disableControls();
        consulta.next();
        consulta.enableControls();
        QVERIFY(consulta.controlesDesactivados());
        consulta.next();
        QCOMPARE(movimientos.count(), 0);
        QCOMPARE(consulta.modelo()->filaActual(), 0);
        consulta.enableControls();
        QVERIFY(!consulta.controlesDesactivados());
        QCOMPARE(movimientos.count(), 1);
        QCOMPARE(movimientos.first().first().toInt(), 2);
        QCOMPARE(consulta.modelo()->filaActual(), 2);
    }
};

int main(int argc, char **argv)
{
    // Passes the class as a type, since a PruebaConsulta can't be built without the Motor it is to
    // test.
    return ejecutarPorMotor<PruebaConsulta>(argc, argv);
}

#include "pruebaConsulta.moc"
