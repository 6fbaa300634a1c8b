// The PostgreSQL engine through libpq: the connection a data source describes, the
// session it keeps, cursors addressed by row number, column kinds and documents.

#include "entornoPostgres.h"
#include "comun/memoriaProceso.h"
#include "sentenciaUnica.h"

#include <QCryptographicHash>
#include <QtTest>
#include <fstream>

namespace {

// The largest piece a binary read may hand over; the lengths below are chosen around it.
const qint64 trozo = tamanoTrozoLob;

// Every byte value, then bytes that differ from one position to the next, so that a lost
// or repeated chunk shows.
QByteArray documentoDe(qint64 longitud, int semilla)
{
    QByteArray bytes(longitud, Qt::Uninitialized);
    // This generator stays at 0 once its state is 0, and semilla can be 0, so it is added to a
    // large base. The same length and semilla give the same bytes, which lets the tests rebuild
    // the expected document instead of keeping it.
    quint32 x = 2463534242u + quint32(semilla);
    for (qint64 i = 0; i < longitud; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The first 256 positions hold 0 to 255 whatever the semilla, so zero bytes, quotes and
        // bytes that are not UTF-8 are covered in each document of that length.
        bytes[i] = i < 256 ? char(i) : char(x & 0xff);
    }
    return bytes;
}

// Hexadecimal needs no quoting or escaping in SQL: the bytes 01 FF become decode('01ff', 'hex').
QString hexSql(const QByteArray &bytes)
{
    return QStringLiteral("decode('%1', 'hex')").arg(QString::fromLatin1(bytes.toHex()));
}

struct CasoDocumento {
    const char *nombre;
    qint64 longitud; // -1: NULL
};

// Lengths on both sides of the piece size catch an error of one at the cut. The empty document and
// NULL are separate cases, since a reader could easily mix them up.
const CasoDocumento casosDocumento[] = {
    {"0", 0},
    {"1", 1},
    {"256 bytes, todos los valores", 256},
    {"trozo - 1", trozo - 1},
    {"trozo", trozo},
    {"trozo + 1", trozo + 1},
    {"varios trozos", 5 * trozo + 123},
    {"NULL", -1},
};

// The big document, as the server builds it: piece i is md5(i) repeated 32768 times.
constexpr int piezasGrandes = 256; // 128 MiB
// An MD5 has 16 bytes, and 16 · 32768 = 524288. Has to match the repetition in piezaGrande and in
// the query of documentoGrande.
constexpr qint64 longitudPieza = 512 * 1024;
// Repeats the 16 raw bytes of the hash, which is what the server gets by decoding the hexadecimal
// text of md5(i::text). QByteArray::number(i) gives the same decimal digits as i::text.
QByteArray piezaGrande(int i)
{
    return QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).repeated(32768);
}

// Declared column types and the kinds the engine gives them: those psqlODBC gave, on which
// saved settings rely (a char or varchar longer than 255 is a memo, json, jsonb and citext
// are strings).
struct TipoDeclarado {
    // Used three times: as the column's type in CREATE TABLE, as the name of the test row, and by
    // its position for the column's name.
    const char *declarado;
    const char *tipo;
    bool lob;
};

// The entry at position i becomes column c<i> of mp_tipos, so new entries need no other change
// unless their type has to be created first. The pairs 255 and 256 mark the limit between string
// and memo. Domains are expected to take the kind of their base type: mp_texto is a Memo like
// text.
const TipoDeclarado tiposDeclarados[] = {
    {"boolean", "Boolean", false},
    {"smallint", "Smallint", false},
    {"integer", "Integer", false},
    {"bigint", "Largeint", false},
    {"oid", "Integer", false},
    {"real", "Float", false},
    {"double precision", "Float", false},
    {"money", "Float", false},
    {"numeric(10,2)", "BCD", false},
    {"date", "Date", false},
    {"time", "Time", false},
    {"timestamp", "DateTime", false},
    {"timestamptz", "DateTime", false},
    {"uuid", "Guid", false},
    {"\"char\"", "String", false},
    {"name", "String", false},
    {"char(5)", "String", false},
    {"char(255)", "String", false},
    {"char(256)", "Memo", true},
    {"char(300)", "Memo", true},
    {"varchar", "String", false},
    {"varchar(20)", "String", false},
    {"varchar(255)", "String", false},
    {"varchar(256)", "Memo", true},
    {"varchar(300)", "Memo", true},
    {"interval", "String", false},
    {"integer[]", "String", false},
    {"mp_humor", "String", false},
    {"mp_corto", "String", false},
    {"text", "Memo", true},
    {"xml", "Memo", true},
    {"json", "String", false},
    {"jsonb", "String", false},
    {"citext", "String", false},
    {"mp_texto", "Memo", true},
    {"bytea", "Blob", true},
    {"mp_documento", "Blob", true},
    {"lo", "Blob", true},
};

} // namespace

// Tests the engine through ConexionMotor, as its callers see it, and prepares or changes the data
// through psql, which is another session. Most tests share conexion_, opened at the end of
// initTestCase, so a test that provokes an error often counts mp_filas afterwards to show that the
// connection still works and the 300 rows are there. Tests about credentials or data source
// options open connections of their own. Whoever adds rows has to delete them again.
class PruebaMotorPostgres : public QObject {
    Q_OBJECT

    std::unique_ptr<ConexionMotor> conexion_;

    // The user and password come from the environment and the rest from the data source pg_nativo,
    // which has to be written before the first call.
    static std::unique_ptr<ConexionMotor> abrir()
    {
        return abrirMotorPostgres(QStringLiteral("pg_nativo"), qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                                  qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
    }

    // The one row of sentencia, or what went wrong.
    QString unico(ConexionMotor &conexion, const QString &sentencia)
    {
        QStringList filas;
        // errorDe gives the text "<no error>" when the call succeeds. An error is returned in
        // place of the row, so a failing QCOMPARE shows what the server said.
        const QString error = errorDe([&] { filas = filasDelMotor(conexion, sentencia); });
        if (error != QLatin1String("<no error>"))
            return error;
        // Any count of rows but one gets the suffix " (rows)", so it cannot pass for the single
        // row expected.
        return filas.size() == 1 ? filas.front() : filas.join(QLatin1Char('\n')) + QStringLiteral(" (rows)");
    }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR((Motor{Base::postgres, false}));
        // The data sources go first: the connections below read them. The text given here is the
        // password errorDeConexion looks for later.
        escribirFuentesPostgres(QStringLiteral("secreto_en_la_fuente"));
        QCOMPARE(prepararRolesPg(), QString());
        // Drops what an interrupted run may have left, then creates the tables. mp_objetos holds
        // one large object of three pieces and 7 bytes, and a NULL.
        QString sql = "DROP TABLE IF EXISTS mp_filas, mp_documentos, mp_objetos;\n"
                      "CREATE TABLE mp_filas AS SELECT i AS id, ('fila ' || i)::varchar(20) AS nombre "
                      "FROM generate_series(1, 300) i;\n"
                      "CREATE TABLE mp_objetos (id integer, doc lo);\n"
                      "INSERT INTO mp_objetos VALUES (1, lo_from_bytea(0, "
                      + hexSql(documentoDe(3 * trozo + 7, 9))
                      + ")), (2, NULL);\n"
                        "CREATE TABLE mp_documentos (caso text, doc bytea, texto text);\n";
        for (const CasoDocumento &caso : casosDocumento) {
            const bool nulo = caso.longitud < 0;
            // The three values go in one call to arg, which replaces them in a single pass: a %
            // inside a value is not taken for a placeholder. The text column gets as many euro
            // signs as the document has bytes; each takes 3 bytes in UTF-8, so cuts between pieces
            // can fall inside a character.
            sql += QStringLiteral("INSERT INTO mp_documentos VALUES (%1, %2, %3);\n")
                       .arg(literalSql(caso.nombre),
                            nulo ? QStringLiteral("NULL")
                                 : hexSql(documentoDe(caso.longitud, int(caso.longitud))),
                            nulo ? QStringLiteral("NULL")
                                 : literalSql(QString(int(caso.longitud), QChar(0x20AC))));
        }
        // The table goes before the type and the domains: its columns depend on them, and
        // PostgreSQL refuses to drop a type in use.
        sql += "DROP TABLE IF EXISTS mp_tipos;\n"
               "DROP TYPE IF EXISTS mp_humor;\n"
               "DROP DOMAIN IF EXISTS mp_corto, mp_texto, mp_documento;\n"
               "CREATE TYPE mp_humor AS ENUM ('feliz', 'triste');\n"
               "CREATE DOMAIN mp_corto AS varchar(10);\n"
               "CREATE DOMAIN mp_texto AS text;\n"
               "CREATE DOMAIN mp_documento AS bytea;\n";
        QStringList columnas;
        for (int i = 0; i < int(std::size(tiposDeclarados)); ++i)
            columnas << QStringLiteral("c%1 %2").arg(i).arg(tiposDeclarados[i].declarado);
        sql += "CREATE TABLE mp_tipos (" + columnas.join(", ") + ");\n";
        // psql returns an empty text on success and the error otherwise, so the comparison prints
        // the reason.
        QCOMPARE(psql(sql), QString());
        conexion_ = abrir();
    }

    void cleanupTestCase()
    {
        // Closed first: a transaction that has read these tables keeps a lock on them, and DROP
        // TABLE would wait for it.
        conexion_.reset();
        // Dropping a table leaves its large objects behind, since the column holds just their
        // numbers. They have to be unlinked while the table can still name them.
        psql("SELECT lo_unlink(doc) FROM mp_objetos WHERE doc IS NOT NULL;\n"
             "DROP TABLE IF EXISTS mp_filas, mp_documentos, mp_objetos, mp_tipos;\n"
             "DROP TYPE IF EXISTS mp_humor;\n"
             "DROP DOMAIN IF EXISTS mp_corto, mp_texto, mp_documento;");
    }

    // ---- The connection ----

    void conectaConLaFuente()
    {
        QCOMPARE(unico(*conexion_, "SELECT current_database(), current_user, inet_server_port()"),
                 QStringLiteral("%1|%2|%3")
                     .arg(qEnvironmentVariable("TOLVENIR_PG_BASE"),
                          qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                          qEnvironmentVariable("TOLVENIR_PG_PUERTO")));
    }

    void usuarioYClaveDeLaFuente()
    {
        // With an empty user and password, the ones written in the data source are used.
        auto dueno = abrirMotorPostgres(QStringLiteral("pg_dueno"), {}, {});
        QCOMPARE(unico(*dueno, "SELECT current_user"), duenoPg);
        // The login dialog's user name wins over the data source's.
        auto otro =
            abrirMotorPostgres(QStringLiteral("pg_dueno"), qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                               qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
        QCOMPARE(unico(*otro, "SELECT current_user"), qEnvironmentVariable("TOLVENIR_PG_USUARIO"));
    }

    void sesionDeSoloLectura()
    {
        // The source "client" means the value came with the connection request, which ranks above
        // settings of the role or the database.
        QCOMPARE(unico(*conexion_, "SELECT setting, source FROM pg_settings "
                                   "WHERE name = 'default_transaction_read_only'"),
                 QStringLiteral("on|client"));
        // These are read inside the transaction the engine opened, so they show what is in force
        // for a query and not just the session's default.
        QCOMPARE(unico(*conexion_, "SELECT current_setting('transaction_read_only'), "
                                   "current_setting('transaction_isolation'), "
                                   "current_setting('application_name'), "
                                   "current_setting('client_encoding'), current_setting('DateStyle')"),
                 QStringLiteral("on|repeatable read|tolvenir|UTF8|ISO, MDY"));
    }

    // A setting of the role cannot take the session default away.
    void sesionDeSoloLecturaPeseAlRol()
    {
        // A role's settings are applied when it connects, so the change has to come before the
        // connection.
        QCOMPARE(psql("ALTER ROLE " + lectorPg + " SET default_transaction_read_only = off"), QString());
        auto lector = abrirMotorPostgres(QStringLiteral("pg_nativo"), lectorPg, claveLectorPg);
        const QString valor = unico(*lector, "SELECT current_setting('default_transaction_read_only')");
        // The role is put back before the value is compared; otherwise a failure there would leave
        // it altered for later runs.
        QCOMPARE(psql("ALTER ROLE " + lectorPg + " RESET default_transaction_read_only"), QString());
        QCOMPARE(valor, QStringLiteral("on"));
    }

    // The data source's own libpq options can neither change the session nor name another
    // database: such an option is refused, never dropped in silence; the others apply.
    void opcionesDeLaFuente_data()
    {
        QTest::addColumn<QString>("dsn");
        // The option the refusal has to name; empty when the connection has to succeed.
        QTest::addColumn<QString>("opcion");
        QTest::newRow("pqopt de sesión y base") << "pg_pqopt" << "pqopt «dbname»";
        QTest::newRow("ConnSettings") << "pg_connsettings" << "ConnSettings";
        QTest::newRow("pqopt admitidas") << "pg_pqopt_admitida" << QString();
    }

    void opcionesDeLaFuente()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, opcion);
        std::unique_ptr<ConexionMotor> conexion;
        const QString error = errorDe([&] {
            conexion = abrirMotorPostgres(dsn, qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                                          qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
        });
        if (!opcion.isEmpty()) {
            // The message is compared whole, as it tells the user which data source and which
            // option to correct.
            QCOMPARE(error, QStringLiteral("El origen de datos %1 tiene la opción %2, que el motor de "
                                           "PostgreSQL no puede aplicar sin dejar de garantizar la "
                                           "solo lectura; quítela del origen de datos.")
                                .arg(dsn, opcion));
            return;
        }
        QCOMPARE(error, QStringLiteral("<no error>"));
        // Looks at the connection from the server's side. A connection opened for replication
        // would show another backend_type than "client backend".
        QCOMPARE(unico(*conexion, "SELECT current_setting('default_transaction_read_only'), "
                                  "current_setting('application_name'), current_database(), backend_type "
                                  "FROM pg_stat_activity WHERE pid = pg_backend_pid()"),
                 "on|tolvenir|" + qEnvironmentVariable("TOLVENIR_PG_BASE") + "|client backend");
    }

    void modoSslDeLaFuente()
    {
        const QString error = errorDe([] {
            abrirMotorPostgres(QStringLiteral("pg_ssl"), qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                               qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
        });
        // The words are libpq's own: they show that the SSL mode of the data source was applied,
        // since the test server offers no SSL.
        QVERIFY2(error.contains("server does not support SSL, but SSL was required"), qPrintable(error));
    }

    void errorDeConexion_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("contrasena");
        const QString secreto = QStringLiteral("secreto_tecleado");
        // The secret is typed as user name too, because the server's error repeats the user name:
        // that is how a password could reach the message.
        QTest::newRow("clave tecleada") << "pg_nativo" << secreto << secreto;
        QTest::newRow("clave de la fuente") << "pg_con_secreto" << QString() << QString();
    }

    // The password never shows, even where the server repeats a text that holds it.
    void errorDeConexion()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, usuario);
        QFETCH(QString, contrasena);
        // An empty user marks the case where the password comes from the data source, as written
        // by initTestCase.
        const QString secreto = usuario.isEmpty() ? QStringLiteral("secreto_en_la_fuente") : contrasena;
        const QString error = errorDe([&] { abrirMotorPostgres(dsn, usuario, contrasena); });
        // The masked name is checked along with the absence of the secret: an unrelated error,
        // which would not hold it either, cannot pass.
        QVERIFY2(error.contains("password authentication failed for user \"***\""), qPrintable(error));
        QVERIFY2(!error.contains(secreto), qPrintable(error));
    }

    void servidorQueNoEsta()
    {
        // libpq reads this variable when it connects, and gives up after 5 seconds. It is removed
        // before the check, so that a failure does not leave it set for the tests that follow.
        qputenv("PGCONNECT_TIMEOUT", "5");
        const QString error = errorDe([] {
            abrirMotorPostgres(QStringLiteral("pg_inexistente"), QStringLiteral("nadie"),
                               QStringLiteral("clave"));
        });
        qunsetenv("PGCONNECT_TIMEOUT");
        QVERIFY2(error.startsWith("connection to server"), qPrintable(error));
    }

    // ---- Statements ----

    void sinConjuntoDeResultados_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QString>("palabra");  // empty: refused once described
        QTest::newRow("vacía") << "" << "";
        QTest::newRow("blancos") << "  \n " << "";
        QTest::newRow("comentario") << "-- nada\n" << "";
        // A named read that creates a table instead.
        QTest::newRow("select into") << "SELECT 1 AS x INTO TEMP mp_nueva" << "";
        // No named read: refused before the server sees them.
        QTest::newRow("set") << "SET search_path TO public" << "SET";
        QTest::newRow("commit") << "COMMIT" << "COMMIT";
        QTest::newRow("do") << "DO $$ BEGIN END $$" << "DO";
    }

    void sinConjuntoDeResultados()
    {
        QFETCH(QString, sentencia);
        QFETCH(QString, palabra);
        // There are two refusals: a text with a first word that is no read is named in the
        // message, while one that passes that check but describes no columns gets the general
        // error.
        QCOMPARE(errorDe([&] { conexion_->abrirCursor(sentencia); }),
                 palabra.isEmpty() ? QStringLiteral("Error creating cursor handle")
                                   : "La consulta empieza por " + palabra
                                         + ", que no es una lectura: solo se admiten consultas que empiezan por "
                                           "SELECT, WITH, VALUES, TABLE, SHOW o EXPLAIN; no se ha ejecutado.");
        // The shared connection has to go on answering after a refusal.
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mp_filas"), QStringLiteral("300"));
    }

    void variasSentencias_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::newRow("dos select") << "SELECT 1; SELECT 2";
        // If the parts ran one by one, COMMIT would end the read-only transaction and the DELETE
        // would take effect; the count of 300 shows it did not.
        QTest::newRow("con commit") << "SELECT 1; COMMIT; BEGIN READ WRITE; DELETE FROM mp_filas; COMMIT";
        // In this case and the two after it, the first semicolon is inside a comment or a string.
        // The one that separates statements comes later.
        QTest::newRow("tras un comentario") << "SELECT 1 /* ; */; DELETE FROM mp_filas";
        QTest::newRow("tras una cadena") << "SELECT ';'; DELETE FROM mp_filas";
        QTest::newRow("tras un dólar") << "SELECT $x$;$x$; DELETE FROM mp_filas";
    }

    // The extended protocol takes one statement: the server refuses the text whole, and the
    // user reads why in Spanish.
    void variasSentencias()
    {
        QFETCH(QString, sentencia);
        // The expected text comes from comprobarSentenciaUnica itself, so its wording can change
        // without touching this test.
        QCOMPARE(errorDe([&] { conexion_->abrirCursor(sentencia); }),
                 errorDe([&] { comprobarSentenciaUnica(sentencia, DialectoSql::postgresql); }));
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mp_filas"), QStringLiteral("300"));
    }

    void errorDelServidor()
    {
        const QString error = errorDe([&] { conexion_->abrirCursor("SELECT * FROM mp_no_existe"); });
        QVERIFY2(error.startsWith("ERROR:  relation \"mp_no_existe\" does not exist"), qPrintable(error));
        // A statement that fails half-way leaves the transaction usable.
        auto cursor = conexion_->abrirCursor("SELECT 1 / (300 - i) FROM generate_series(1, 300) i");
        // Row 298 is i = 299, where the divisor is 1. Row 299 is i = 300, where it is 0, so the
        // error comes after rows have already been delivered.
        QVERIFY(cursor->leerFila(298));
        QVERIFY(errorDe([&] { cursor->leerFila(299); }).contains("division by zero"));
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mp_filas"), QStringLiteral("300"));
    }

    void caracterNulo()
    {
        // A C string ends at the null character, so passed on as one, the text would be cut to
        // "SELECT 1" and the rest lost unnoticed. It has to be refused instead.
        QVERIFY(errorDe([&] {
                    conexion_->abrirCursor(QStringLiteral("SELECT 1") + QChar(0) + "; DELETE FROM mp_filas");
                }).contains("carácter nulo"));
    }

    // A function returning void gives a column with no bytes: an empty text, as a string.
    void columnaVoid()
    {
        QCOMPARE(unico(*conexion_, "SELECT pg_sleep(0), 1"), QStringLiteral("|1"));
        auto cursor = conexion_->abrirCursor("SELECT pg_sleep(0)");
        QCOMPARE(cursor->columnas()[0].tipo.nombre, QStringLiteral("String"));
    }

    // ---- Cursors ----

    void filasPorNumero()
    {
        auto cursor = conexion_->abrirCursor("SELECT id, nombre FROM mp_filas ORDER BY id");
        QCOMPARE(cursor->columnas().size(), size_t(2));
        QCOMPARE(cursor->columnas()[1].nombre, QStringLiteral("nombre"));
        // -1 means before the first row. The total is unknown until a read has met the end.
        QCOMPARE(cursor->posicion(), qint64(-1));
        QVERIFY(!cursor->total());
        QCOMPARE(cursor->leerFila(0)->valores, QList<QString>({"1", "fila 1"}));
        QCOMPARE(cursor->posicion(), qint64(0));
        QCOMPARE(cursor->leerFila(9)->valores.at(0), QStringLiteral("10"));
        QCOMPARE(cursor->posicion(), qint64(9));
        // Behind the cursor: the statement runs again.
        QCOMPARE(cursor->leerFila(2)->valores.at(0), QStringLiteral("3"));
        QCOMPARE(cursor->leerTexto(2, 1), std::optional<QString>(QStringLiteral("fila 3")));
        // The columns of a row can be read in any order: column 0 here after column 1.
        QCOMPARE(cursor->leerTexto(2, 0), std::optional<QString>(QStringLiteral("3")));
        // The rows go from 0 to 299. Asking for row 300 returns no row, without an error, and
        // makes the total known; the rows before it can still be read.
        QVERIFY(!cursor->leerFila(300));
        QCOMPARE(cursor->total(), std::optional<qint64>(300));
        QCOMPARE(cursor->leerFila(299)->valores.at(0), QStringLiteral("300"));
        // Asking for a value is stricter than asking for a row: where the row does not exist,
        // leerTexto fails.
        QCOMPARE(errorDe([&] { cursor->leerTexto(300, 0); }),
                 QStringLiteral("tcConsulta: Record not found: the result changed"));
        cursor->reejecutar();
        QCOMPARE(cursor->posicion(), qint64(-1));
        QCOMPARE(cursor->leerFila(0)->valores.at(0), QStringLiteral("1"));
        // A closed cursor can still be read: the next call runs the statement again and counts
        // rows from the start.
        cursor->cerrarCursor();
        QCOMPARE(cursor->leerFila(1)->valores.at(0), QStringLiteral("2"));
    }

    void resultadoVacio()
    {
        auto cursor = conexion_->abrirCursor("SELECT id, nombre FROM mp_filas WHERE id < 0");
        // The columns come from the description of the statement, so they are known even when no
        // row arrives.
        QCOMPARE(cursor->columnas().size(), size_t(2));
        QVERIFY(!cursor->leerFila(0));
        QCOMPARE(cursor->total(), std::optional<qint64>(0));
    }

    // One statement at a time sends rows: the other one is cancelled, and runs again.
    void dosCursoresALaVez()
    {
        auto a = conexion_->abrirCursor("SELECT id FROM mp_filas ORDER BY id");
        QCOMPARE(a->leerFila(3)->valores.at(0), QStringLiteral("4"));
        // Opening b interrupts a, which stands on row 3 with most of its rows unread.
        auto b = conexion_->abrirCursor("SELECT id FROM mp_filas ORDER BY id DESC");
        QCOMPARE(b->leerFila(0)->valores.at(0), QStringLiteral("300"));
        // The row a stands on stays readable without running again.
        QCOMPARE(a->leerTexto(3, 0), std::optional<QString>(QStringLiteral("4")));
        QCOMPARE(a->leerFila(4)->valores.at(0), QStringLiteral("5"));
        QCOMPARE(b->leerFila(1)->valores.at(0), QStringLiteral("299"));
        // A long jump after the change of turn: a has to skip the right number of rows when it
        // runs again, or the id would not be 151.
        QCOMPARE(a->leerFila(150)->valores.at(0), QStringLiteral("151"));
        // Destroying the other cursor must not disturb a, which reads on to the end and gets its
        // total right.
        b.reset();
        QCOMPARE(a->leerFila(151)->valores.at(0), QStringLiteral("152"));
        QVERIFY(!a->leerFila(300));
        QCOMPARE(a->total(), std::optional<qint64>(300));
    }

    // A statement run again sees what it saw; renovarLectura shows what others committed.
    void mismaInstantanea()
    {
        auto cursor = conexion_->abrirCursor("SELECT count(*) FROM mp_filas");
        QCOMPARE(cursor->leerFila(0)->valores.at(0), QStringLiteral("300"));
        // Left half-read on purpose, so the snapshot has to survive a result in progress as well
        // as the error provoked below.
        auto otro = conexion_->abrirCursor("SELECT id FROM mp_filas");
        QVERIFY(otro->leerFila(0));
        // psql is another session and commits at once. The 300 expected further on is therefore
        // what the snapshot keeps, not what the table holds.
        QCOMPARE(psql("INSERT INTO mp_filas VALUES (301, 'fila 301')"), QString());
        QVERIFY(errorDe([&] { conexion_->abrirCursor("SELECT 1/0"); }).contains("division by zero"));
        cursor->reejecutar();
        QCOMPARE(cursor->leerFila(0)->valores.at(0), QStringLiteral("300"));
        cursor.reset();
        otro.reset();
        // Starts a new snapshot, the first that can include row 301.
        conexion_->renovarLectura();
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mp_filas"), QStringLiteral("301"));
        QCOMPARE(psql("DELETE FROM mp_filas WHERE id = 301"), QString());
        // Also ends the snapshot, so the next query opens a new one and sees that the row is gone.
        conexion_->terminarLectura();
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mp_filas"), QStringLiteral("300"));
    }

    // ---- Column kinds ----

    void tiposDeColumna_data()
    {
        QTest::addColumn<int>("columna");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("lob");
        for (int i = 0; i < int(std::size(tiposDeclarados)); ++i) {
            const TipoDeclarado &t = tiposDeclarados[i];
            QTest::newRow(t.declarado) << i << QString(t.tipo) << t.lob;
        }
    }

    void tiposDeColumna()
    {
        QFETCH(int, columna);
        QFETCH(QString, tipo);
        QFETCH(bool, lob);
        // mp_tipos has no rows: the kind has to come from the column's description, not from a
        // value.
        auto cursor = conexion_->abrirCursor(QStringLiteral("SELECT c%1 FROM mp_tipos").arg(columna));
        QCOMPARE(cursor->columnas()[0].tipo.nombre, tipo);
        QCOMPARE(cursor->columnas()[0].tipo.lob, lob);
        // Tells the two long kinds apart: a Memo is read as text, while a Blob is long but not
        // text.
        QCOMPARE(cursor->columnas()[0].tipo.textoLob, tipo == QLatin1String("Memo"));
    }

    // ---- Documents ----

    void documentos_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<qint64>("longitud");
        for (const CasoDocumento &caso : casosDocumento)
            QTest::newRow(caso.nombre) << caso.nombre << caso.longitud;
    }

    void documentos()
    {
        QFETCH(QString, caso);
        QFETCH(qint64, longitud);
        auto cursor = conexion_->abrirCursor("SELECT caso, doc, texto FROM mp_documentos WHERE caso = "
                                             + literalSql(caso));
        const auto fila = cursor->leerFila(0);
        QVERIFY(fila);
        QCOMPARE(fila->nulos, QList<bool>({false, longitud < 0, longitud < 0}));
        // The row carries no content for a long column, whatever its length; it is read with
        // leerBinario or leerTexto.
        QCOMPARE(fila->valores.at(1), QString());
        for (int columna : {1, 2}) {
            QByteArray leidos;
            qint64 mayor = 0;
            // The pieces are joined to compare the content, and the longest is kept to check that
            // none exceeds trozo.
            const LecturaBinaria lectura = cursor->leerBinario(0, columna, [&](const char *datos, qint64 n) {
                leidos.append(datos, n);
                mayor = std::max(mayor, n);
            });
            QCOMPARE(lectura.nulo, longitud < 0);
            QCOMPARE(lectura.bytes, qint64(leidos.size()));
            QVERIFY(mayor <= trozo);
            // The NULL case has length -1, which is raised to 0 because a text cannot be built
            // with a negative length.
            const QString texto = QString(int(std::max<qint64>(longitud, 0)), QChar(0x20AC));
            // For the text column the bytes are UTF-8, three per euro sign: a length of 256 gives
            // 768 bytes.
            QCOMPARE(leidos, longitud < 0   ? QByteArray()
                             : columna == 1 ? documentoDe(longitud, int(longitud))
                                            : texto.toUtf8());
        }
        QCOMPARE(cursor->leerTexto(0, 2),
                 longitud < 0 ? std::nullopt : std::optional<QString>(QString(int(longitud), QChar(0x20AC))));
    }

    // The column of type lo stores the number of a large object. The engine has to give the
    // object's content, not that number, and tell a NULL apart.
    void objetoGrande()
    {
        auto cursor = conexion_->abrirCursor("SELECT id, doc FROM mp_objetos ORDER BY id");
        QCOMPARE(cursor->columnas()[1].tipo.nombre, QStringLiteral("Blob"));
        QByteArray leidos;
        QCOMPARE(cursor->leerBinario(0, 1, [&](const char *d, qint64 n) { leidos.append(d, n); }).bytes,
                 3 * trozo + 7);
        QCOMPARE(leidos, documentoDe(3 * trozo + 7, 9));
        QVERIFY(cursor->leerBinario(1, 1, [](const char *, qint64) {}).nulo);
    }

    // jsonb goes as the UTF-8 of its text, without its version byte.
    void textoDeJsonb()
    {
        // jsonb does not keep the text as written: it orders the keys and normalises the spaces.
        // The expected text is therefore the server's form, with "a" first.
        auto cursor = conexion_->abrirCursor("SELECT '{\"b\": \"ñ\",  \"a\": 1}'::jsonb");
        QByteArray leidos;
        cursor->leerBinario(0, 0, [&](const char *d, qint64 n) { leidos.append(d, n); });
        QCOMPARE(leidos, QByteArray("{\"a\": 1, \"b\": \"ñ\"}"));
        QCOMPARE(cursor->leerTexto(0, 0), std::optional<QString>(QString::fromUtf8(leidos)));
    }

    // Hundreds of MiB pass with memory at most a small multiple of the document: it is held
    // by the row the server sent, and handed over in pieces without another copy.
    void documentoGrande()
    {
        // 256 · 524288 bytes = 134217728, or 128 MiB.
        const qint64 longitud = piezasGrandes * longitudPieza;
        qint64 recibidos = 0;
        // Pieces are numbered from 1, as generate_series does in the query.
        int pieza = 1;
        QByteArray esperada = piezaGrande(pieza);
        bool iguales = true;
        // The peak does not go down by itself, so one left by an earlier test would hide the
        // growth measured here.
        if (!reiniciarPico())
            QSKIP("/proc/self/clear_refs cannot reset the peak");
        const qint64 antes = memoriaKb("VmHWM:");
        {
            // Built by the server as it answers: no table to write and read back.
            auto cursor = conexion_->abrirCursor(
                QStringLiteral("SELECT string_agg(decode(repeat(md5(i::text), 32768), 'hex'), ''::bytea) "
                               "FROM generate_series(1, %1) i")
                    .arg(piezasGrandes));
            cursor->leerBinario(0, 0, [&](const char *datos, qint64 n) {
                // Compared piece by piece, so the test itself holds no copy.
                for (qint64 hecho = 0; hecho < n;) {
                    // How far into the current piece the comparison has got. The pieces the engine
                    // hands over need not match those of the document. With 500 KiB received and
                    // 64 KiB more arriving, the first turn compares 12 KiB, up to the end of the
                    // 512 KiB piece, and the second turn takes the other 52 KiB against the next
                    // piece.
                    const qint64 enPieza = recibidos % longitudPieza;
                    const qint64 cuantos = std::min(n - hecho, longitudPieza - enPieza);
                    // The result is kept in a variable because QVERIFY inside the lambda would
                    // leave just the lambda. After a first difference no more bytes are compared,
                    // but they are still counted.
                    iguales =
                        iguales
                        && std::memcmp(datos + hecho, esperada.constData() + enPieza, size_t(cuantos)) == 0;
                    hecho += cuantos;
                    recibidos += cuantos;
                    // The limit keeps the last piece from asking for one more, which the document
                    // does not have.
                    if (recibidos % longitudPieza == 0 && pieza < piezasGrandes)
                        esperada = piezaGrande(++pieza);
                }
            });
        }
        // Measured from the peak and not from current use, so memory already given back when the
        // cursor was destroyed counts too.
        const qint64 crecimiento = memoriaKb("VmHWM:") - antes;
        QCOMPARE(recibidos, longitud);
        QVERIFY(iguales);
        // The peak is in KiB and longitud in bytes: the limit is 3 · 131072 = 393216 KiB, three
        // times the document.
        QVERIFY2(crecimiento <= 3 * longitud / 1024,
                 qPrintable(
                     QStringLiteral("peak grew by %1 KiB for %2 KiB").arg(crecimiento).arg(longitud / 1024)));
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(PruebaMotorPostgres)

#include "pruebaMotorPostgres.moc"
