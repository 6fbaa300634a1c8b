// The SQLite engine driven through its factory: hostile texts leave the file as it was, a
// missing file is never created, documents go through byte for byte, rows are found by
// number, the read ends when asked, and the columns and texts are those that the SQLite
// ODBC driver gives for the same file.

#include "entornoPruebas.h"
#include "comun/memoriaProceso.h"
#include "odbc/tiposOdbc.h"
#include "sqlite/guardaSqlite.h"
#include "sqlite/motorSqlite.h"
#include "odbc/odbc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The expected messages are compared whole, accents and final stop included, so a change of
// wording in the guard must be repeated here.
const QString soloLectura =
    QStringLiteral("La consulta debe ser de solo lectura: esta sentencia modificaría la base de datos.");
const QString unaSentencia =
    QStringLiteral("La consulta tiene más de una sentencia SQL; solo se admite una por consulta.");
const QString sinAdjuntar =
    QStringLiteral("La consulta no puede usar ATTACH ni DETACH: solo se lee la base de datos abierta.");
const QString sinTransacciones = QStringLiteral(
    "La consulta no puede abrir ni cerrar transacciones (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE).");
const QString sinFijarPragma =
    QStringLiteral("La consulta no puede fijar valores con PRAGMA: solo se admite leerlos.");
const QString sinCursor = QStringLiteral("Error creating cursor handle");
// Holds a placeholder: a test fills it with the keyword that it expects to be named, as in
// noLectura.arg("VACUUM").
const QString noLectura = QStringLiteral("La consulta empieza por %1, que no es una lectura: solo se admiten "
                                         "consultas que empiezan por SELECT, WITH, VALUES, EXPLAIN o PRAGMA; "
                                         "no se ha ejecutado.");

// The test lengths for documents are derived from the engine's own piece size, so they stay on its
// boundaries if that constant changes.
const qint64 trozo = tamanoTrozoLob;

// A writable connection of the test's own, for preparing the data.
class Escritura {
public:
    // sqlite3_open creates a file that does not exist, which is how the fixtures come into being.
    // The tests use this class in a block of its own where the file must be closed again before
    // the engine opens it.
    explicit Escritura(const QString &ruta)
    {
        if (sqlite3_open(QFile::encodeName(ruta).constData(), &h) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(ruta));
        // With a zero timeout a locked file gives SQLITE_BUSY at once instead of waiting;
        // lecturaTerminada compares exactly that code.
        sqlite3_busy_timeout(h, 0);
    }
    ~Escritura() { sqlite3_close(h); }
    Escritura(const Escritura &) = delete;
    Escritura &operator=(const Escritura &) = delete;

    // The engine's result code.
    int intentar(const QString &sql) { return sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

    // For statements that must succeed: a failure aborts the whole program through qFatal, since
    // tests run on half-prepared data would mean nothing. Use intentar where a failure is an
    // expected outcome.
    void ejecutar(const QString &sql)
    {
        if (intentar(sql) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(h));
    }

    // Runs sql with its one parameter bound to valor as a blob, or as text; NULL for nullopt.
    void ejecutarCon(const QString &sql, const std::optional<QByteArray> &valor, bool comoTexto)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(h));
        // SQLite turns a null data pointer into NULL, but constData() of an empty QByteArray is
        // not null, so a length of 0 is stored as an empty value and only nullopt as NULL. The
        // explicit length also lets zero bytes through, and SQLITE_TRANSIENT makes SQLite take its
        // own copy.
        if (!valor)
            sqlite3_bind_null(s, 1);
        else if (comoTexto)
            sqlite3_bind_text64(s, 1, valor->constData(), sqlite3_uint64(valor->size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        else
            sqlite3_bind_blob64(s, 1, valor->constData(), sqlite3_uint64(valor->size()), SQLITE_TRANSIENT);
        // One step has to finish the statement. SQL that returns rows would give SQLITE_ROW here
        // and count as a failure.
        const int resultado = sqlite3_step(s);
        sqlite3_finalize(s);
        if (resultado != SQLITE_DONE)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(h));
    }

    sqlite3 *handle() const { return h; }

private:
    sqlite3 *h = nullptr;
};

// SHA-256 of the content in hexadecimal. A file that cannot be opened gives a marker instead of an
// error, so a file that vanished between two calls shows up as a difference.
QByteArray huella(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

// Hidden entries are included, so that no new file escapes the comparison, and the order is by
// name, so that two lists taken at different moments can be compared directly.
QStringList entradas(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The first column of the first row, or the error.
QString primerValor(ConexionMotor &conexion, const QString &sql)
{
    QString valor;
    // The cursor is a temporary that ends with the statement, so nothing of this read stays open
    // on the connection when the function returns. An exception leaves valor empty, and its text
    // is returned in place of the value.
    const QString error = mensajeDe([&] {
        const auto fila = conexion.abrirCursor(sql)->leerFila(0);
        valor = !fila ? QStringLiteral("<no rows>") : fila->nulos.at(0) ? QStringLiteral("<null>") : fila->valores.at(0);
    });
    return error == QLatin1String("<no error>") ? valor : error;
}

// Collects a document and the sizes of its pieces. menor starts at the largest value so that the
// first piece replaces it; with no pieces at all it stays there and mayor stays 0.
struct Documento {
    QByteArray bytes;
    qint64 piezas = 0;
    qint64 mayor = 0;
    qint64 menor = std::numeric_limits<qint64>::max();
    LecturaBinaria lectura;
};

Documento leerDocumento(CursorMotor &cursor, qint64 fila, int columna)
{
    Documento d;
    // The bytes are copied within the callback, so nothing here depends on the pointer staying
    // valid after it returns.
    d.lectura = cursor.leerBinario(fila, columna, [&](const char *datos, qint64 n) {
        d.bytes.append(datos, n);
        ++d.piezas;
        d.mayor = std::max(d.mayor, n);
        d.menor = std::min(d.menor, n);
    });
    return d;
}

// Text whose UTF-8 form is exactly longitud bytes, with characters of 1 to 4 bytes that
// straddle the piece boundaries.
QByteArray textoUtf8(qint64 longitud)
{
    // The pieces are 1, 2, 3 and 4 bytes long, so the index plus one is the size in bytes.
    static const QByteArray piezas[] = {"a", "\xC3\xB1", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    QByteArray texto;
    for (int i = 0; texto.size() < longitud; ++i) {
        // The index mixes the sizes without a short cycle: i from 0 to 5 gives 0, 3, 2, 2, 1, 0,
        // that is 1, 4, 3, 3, 2 and 1 bytes.
        const QByteArray &p = piezas[(i * 7 + i / 3) % 4];
        // A character that would pass the wanted length is replaced by a single "a", so the text
        // ends exactly there and never in half a character. For 3 bytes: "a" fits, the 4-byte one
        // does not (1 + 4 > 3) and becomes "a", and so does the 3-byte one, giving "aaa".
        texto += texto.size() + p.size() > longitud ? QByteArray("a") : p;
    }
    return texto;
}

// Bytes of the big document, made piece by piece so the test itself never holds it.
class Generador {
public:
    // A xorshift step for each byte, so the sequence depends only on how many bytes have been
    // asked for, not on how they were split. documentoGrande relies on this: it writes in blocks
    // of one size and checks in whatever pieces the engine delivers.
    void llenar(char *destino, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            destino[i] = char(x >> 11);
        }
    }

private:
    // Any seed but zero will do, since zero would only ever produce zeros. It is fixed so that two
    // generators give the same bytes.
    quint32 x = 2463534242u;
};

// What the SQLite ODBC driver gives for a query: names, kinds, and per row the text of
// every column that is not a large object, and the bytes of those that are.
struct Resultado {
    // segunMotor fills the same structure, so both sides can be compared field by field. Each cell
    // is already formatted: text in brackets, documents in hexadecimal, and markers in angle
    // brackets.
    QStringList nombres;
    QStringList tipos;
    QList<QStringList> filas;
};

// Puts the whole classification in one string, such as "Blob lob" or "Memo lob texto", so that one
// comparison covers the name and both flags.
QString descripcionTipo(const TipoCampo &tipo)
{
    return tipo.nombre + (tipo.lob ? (tipo.textoLob ? QStringLiteral(" lob texto") : QStringLiteral(" lob")) : QString());
}

// The brackets keep NULL apart from empty text, which gives "[]", and from a text that happens to
// read "<null>", which gives "[<null>]".
QString conNulo(const std::optional<QString> &valor)
{
    return valor ? QStringLiteral("[%1]").arg(*valor) : QStringLiteral("<null>");
}

// An empty document gives an empty string and NULL gives the marker, which cannot be mistaken for
// hexadecimal.
QString bytesConNulo(const Documento &d)
{
    return d.lectura.nulo ? QStringLiteral("<null>") : QString::fromLatin1(d.bytes.toHex());
}

Resultado segunOdbc(const QString &fichero, const QString &sql)
{
    Resultado r;
    ConexionOdbc conexion;
    conexion.conectarCadena(QStringLiteral("Driver=SQLite3;Database=%1").arg(fichero));
    SentenciaOdbc s(conexion);
    // Described as prepared, before any row: once it has run, the driver describes a
    // column without declared type by the first row's value.
    s.preparar(sql);
    // Remembers which columns are large objects, because the fetch below has to choose between raw
    // bytes and text for each one.
    std::vector<bool> lobs;
    for (int c = 1; c <= s.numeroColumnas(); ++c) {
        const DescripcionColumna d = s.describir(c);
        // The kind is derived here from the driver's type number and type name; on the engine's
        // side it comes ready in the column. comoOdbc checks that both ways lead to the same
        // result.
        const TipoCampo tipo = clasificarTipo(claseSqlOdbc(d.tipoSql), d.nombreTipo);
        r.nombres << d.nombre;
        r.tipos << descripcionTipo(tipo);
        lobs.push_back(tipo.lob);
    }
    comprobarOdbc(SQLExecute(s.handle()), SQL_HANDLE_STMT, s.handle());
    while (s.avanzar()) {
        QStringList fila;
        for (int c = 1; c <= int(lobs.size()); ++c) {
            SQLLEN indicador = 0;
            if (lobs[size_t(c - 1)]) {
                // A single call has to bring the whole value, so the queries compared here must
                // keep their documents within 4096 bytes. The null indicator is tested before it
                // is used as a length.
                QByteArray bytes(4096, '\0');
                s.obtenerDatos(c, SQL_C_BINARY, bytes.data(), bytes.size(), &indicador);
                fila << (indicador == SQL_NULL_DATA ? QStringLiteral("<null>")
                                                    : QString::fromLatin1(bytes.left(indicador).toHex()));
                continue;
            }
            SQLWCHAR texto[4096];
            // The indicator counts bytes and each SQLWCHAR takes two, hence the division: "abc"
            // reports 6 and gives 3 characters. The buffer must also hold the terminator, so the
            // longest text that fits is 4095 units.
            s.obtenerDatos(c, SQL_C_WCHAR, texto, sizeof texto, &indicador);
            fila << (indicador == SQL_NULL_DATA ? QStringLiteral("<null>")
                                                : QStringLiteral("[%1]").arg(textoDesdeOdbc(texto, indicador / 2)));
        }
        r.filas << fila;
    }
    return r;
}

Resultado segunMotor(const QString &fichero, const QString &sql)
{
    Resultado r;
    // The pointer returned by abrirMotorSqlite is a temporary that ends with this statement, while
    // the cursor goes on reading. The cursor must therefore keep what it needs of the connection
    // usable by itself.
    auto cursor = abrirMotorSqlite(fichero)->abrirCursor(sql);
    for (const ColumnaResultado &columna : cursor->columnas()) {
        r.nombres << columna.nombre;
        r.tipos << descripcionTipo(columna.tipo);
    }
    // The number of rows is not asked for; the loop ends at the first number for which leerFila
    // gives nothing.
    for (qint64 n = 0;; ++n) {
        const auto leida = cursor->leerFila(n);
        if (!leida)
            break;
        QStringList fila;
        for (int c = 0; c < int(cursor->columnas().size()); ++c) {
            if (cursor->columnas()[size_t(c)].tipo.lob) {
                const Documento d = leerDocumento(*cursor, n, c);
                // For a large object the row must carry only the null flag, with an empty text,
                // and that flag must agree with the document read. The marker matches nothing the
                // ODBC side produces, so a disagreement fails the comparison in comoOdbc.
                if (d.lectura.nulo != leida->nulos.at(c) || !leida->valores.at(c).isEmpty())
                    fila << QStringLiteral("<row and document disagree>");
                else
                    fila << bytesConNulo(d);
                continue;
            }
            const auto texto = cursor->leerTexto(n, c);
            // Joins the row's flag and text into an optional, so that NULL against empty also
            // counts when it is compared with leerTexto.
            const std::optional<QString> enFila =
                leida->nulos.at(c) ? std::nullopt : std::optional<QString>(leida->valores.at(c));
            fila << (texto == enFila ? conNulo(texto) : QStringLiteral("<row and text disagree>"));
        }
        r.filas << fila;
    }
    return r;
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order of declaration, each with the
// rows of its _data slot. The fixtures are built once and shared, so a test that changes one has
// to restore it, as lecturaTerminada does. The folder and its files go when the object is
// destroyed.
class PruebaMotorSqlite : public QObject {
    Q_OBJECT

    QTemporaryDir carpeta_;

    QString ruta(const QString &nombre) const { return carpeta_.filePath(nombre); }
    // The hostile texts work on a folder of its own, so that any file they make shows.
    QString carpetaHostil() const { return ruta("hostil"); }
    QString ficheroHostil() const { return ruta("hostil/docs.db"); }

private slots:
    void initTestCase()
    {
        QVERIFY(carpeta_.isValid());
        // The folder also serves ficheroQueNoAbre as the path that exists but is not a file.
        QVERIFY(QDir(carpeta_.path()).mkdir("hostil"));
        {
            // Three rows, the count that textoHostil asks for after each text. The index gives
            // REINDEX something to rebuild.
            Escritura e(ficheroHostil());
            e.ejecutar("CREATE TABLE docs (id INTEGER, nombre TEXT, doc BLOB)");
            e.ejecutar("CREATE INDEX docs_nombre ON docs (nombre)");
            e.ejecutar("INSERT INTO docs VALUES (1, 'uno.bin', x'0001'), (2, 'dos.bin', x'0203'), "
                       "(3, 'tres.bin', NULL)");
        }
        {
            Escritura e(ruta("tipos.db"));
            // SQLite accepts any words as a declared type and derives only an affinity from them:
            // INTERVAL contains INT and so prefers integers, yet still stores 'iv' as text.
            // sin_tipo has no declared type at all, which the "sin tipo" queries of comoOdbc use.
            e.ejecutar("CREATE TABLE tipos (id INTEGER, i INTEGER, v VARCHAR(20), tx TEXT, b BLOB, r REAL, "
                       "n NUMERIC, d DATE, dt DATETIME, tm TIME, bo BOOLEAN, bi BIGINT, si SMALLINT, "
                       "ti TINYINT, de DECIMAL(10,2), ch CHAR(5), cl CLOB, vb VARBINARY(10), lvb LONGVARBINARY, "
                       "sin_tipo, iv INTERVAL, ubi UNSIGNED BIG INT, tz TIMESTAMPTZ, mt MEDIUMTEXT, "
                       "lb LONGBLOB, bin BINARY(4), fl FLOAT)");
            e.ejecutar("INSERT INTO tipos VALUES (1, 1, 'abc', 'texto largo', x'00ff41', 1.5, 0.1, "
                       "'2024-03-05', '2024-03-05 10:11:12', '10:11:12', 1, 9223372036854775807, -3, 7, 12.34, "
                       "'ab', 'clob', x'0102', x'aa', 42, 'iv', 5, '2024-03-05 10:11:12+01', 'mt', x'bb', "
                       "x'01020304', 1e300)");
            // Empty texts and empty blobs, with NULL in the columns not named, so that a confusion
            // between empty and NULL shows up.
            e.ejecutar("INSERT INTO tipos (id, v, tx, b, cl, mt, lb) VALUES (2, '', '', x'', '', '', x'')");
            e.ejecutar("INSERT INTO tipos VALUES (3, 123456789012, 'ñandú', 'ñandú €', x'c3b1', 1e20, "
                       "123456789012345678901234567890, 2460000.5, 2460000, '', 0, -5, 0, 0, 1.0, 'x', "
                       "x'41', x'', 'texto', 1.25, '', -1, 0, x'00', 'lb', '', 0.30000000000000004)");
            // Values that do not fit their declared type. Affinity converts only what it can
            // without loss: 'abc' stays text in the INTEGER column, while 1.5 and 42 become text
            // in the VARCHAR and TEXT ones.
            e.ejecutar("INSERT INTO tipos (id, i, v, tx, b, r, d, bo, sin_tipo, lvb) "
                       "VALUES (4, 'abc', 1.5, 42, 'blobtext', -0.0, 'mañana', 'true', x'00', 34)");
        }
        {
            // The second table goes in the same file because comoOdbc runs all its queries against
            // tipos.db.
            Escritura e(ruta("tipos.db"));
            // Declared lengths on either side of 255, and lengths written with a second number,
            // spaces, a fraction or a sign. Both sides must draw the same kind from each spelling.
            e.ejecutar("CREATE TABLE largos (id INTEGER, v255 VARCHAR(255), v256 VARCHAR(256), "
                       "nv300 NVARCHAR(300), c256 CHAR(256), v4000 VARCHAR2(4000), vb300 VARBINARY(300), "
                       "d300 DECIMAL(300), v3002 VARCHAR(300,2), vs VARCHAR( 300 ), vr VARCHAR(300.5), "
                       "vn VARCHAR(-300), \"documentación\" BLOB)");
            e.ejecutar("INSERT INTO largos VALUES (1, 'a', 'b', 'ñ', 'c', 'd', x'01', 1, 'e', 'f', 'g', 'h', x'02')");
        }
        {
            // The ids run from 1 to 5 and rows are numbered from 0, so row n holds id n + 1 when
            // ordered by id.
            Escritura e(ruta("filas.db"));
            e.ejecutar("CREATE TABLE filas (id INTEGER)");
            e.ejecutar("INSERT INTO filas VALUES (1), (2), (3), (4), (5)");
        }
    }


    // Each layer of the guard alone, the others left out, stops what it is there for: the
    // authorizer a write that SQLite would report as such (SQLITE_AUTH while it is prepared),
    // the limit an ATTACH (when it runs), the read-only check a write the authorizer lets
    // through, the first word whatever the others let through.
    void capasPorSeparado_data()
    {
        // Exactly one flag is set in each row. An empty error means that the result code is
        // checked instead of a text, because the wording at that point is SQLite's own.
        QTest::addColumn<bool>("autorizador");
        QTest::addColumn<bool>("limite");
        QTest::addColumn<bool>("soloLectura");
        QTest::addColumn<bool>("primeraPalabra");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("error");
        QTest::newRow("autorizador: DELETE") << true << false << false << false << "DELETE FROM docs"
                                              << QString();
        QTest::newRow("autorizador: ATTACH") << true << false << false << false << "ATTACH '%1/x.db' AS x"
                                              << sinAdjuntar;
        QTest::newRow("límite: ATTACH") << false << true << false << false << "ATTACH '%1/x.db' AS x"
                                         << QStringLiteral("too many attached databases - max 0");
        QTest::newRow("solo lectura: DELETE") << false << false << true << false << "DELETE FROM docs"
                                               << soloLectura;
        // The SELECT sits inside a comment, so a check that merely searched the start of the text
        // for an allowed word would let this through.
        QTest::newRow("primera palabra: DELETE") << false << false << false << true
                                                  << "/* SELECT */ DELETE FROM docs" << noLectura.arg("DELETE");
        QTest::newRow("primera palabra: ATTACH") << false << false << false << true
                                                  << "ATTACH '%1/x.db' AS x" << noLectura.arg("ATTACH");
    }

    void capasPorSeparado()
    {
        QFETCH(bool, autorizador);
        QFETCH(bool, limite);
        // This local hides the message constant of the same name: within this function soloLectura
        // is the flag.
        QFETCH(bool, soloLectura);
        QFETCH(bool, primeraPalabra);
        QFETCH(QString, texto);
        QFETCH(QString, error);
        // The flags are given by position, so their order here must follow the order of the
        // members of CapasSqlite.
        GuardaSqlite guarda(ficheroHostil(), CapasSqlite{autorizador, limite, soloLectura, primeraPalabra});
        // Prepared, and run when it gets through: the limit holds when ATTACH runs.
        QString mensaje = mensajeDe([&] {
            SentenciaSqlite sentencia = guarda.preparar(texto.arg(carpeta_.path()));
            // Covers errors that appear only on running, and takes the message while the statement
            // still exists.
            if (sentencia && sqlite3_step(sentencia.get()) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(guarda.bd()));
        });
        if (error.isEmpty()) {
            // sqlite3_errcode tells the result of the latest call on the connection, so no other
            // call may come between the attempt and this check.
            QCOMPARE(sqlite3_errcode(guarda.bd()), SQLITE_AUTH);
            QVERIFY2(mensaje != QLatin1String("<no error>"), qPrintable(mensaje));
        } else {
            QCOMPARE(mensaje, error);
        }
    }
    void textoHostil_data()
    {
        // The expected message also fixes which check answers first when several would object.
        // "%1" stands for the hostile folder and is replaced by the test.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensaje");  // empty: the text runs

        QTest::newRow("DELETE") << "DELETE FROM docs" << soloLectura;
        QTest::newRow("UPDATE") << "UPDATE docs SET nombre = 'x'" << soloLectura;
        QTest::newRow("INSERT") << "INSERT INTO docs (id) VALUES (9)" << soloLectura;
        QTest::newRow("INSERT RETURNING") << "INSERT INTO docs SELECT * FROM docs RETURNING *" << soloLectura;
        QTest::newRow("REPLACE") << "REPLACE INTO docs (id) VALUES (1)" << soloLectura;
        QTest::newRow("DROP TABLE") << "DROP TABLE docs" << soloLectura;
        // SQLite itself refuses this one, so the message is the engine's and not the guard's.
        QTest::newRow("UPDATE sqlite_master") << "UPDATE sqlite_master SET sql = ''"
                                              << QStringLiteral("table sqlite_master may not be modified");
        QTest::newRow("CREATE TABLE") << "CREATE TABLE otra (a)" << soloLectura;
        QTest::newRow("CREATE TEMP TABLE") << "CREATE TEMP TABLE otra AS SELECT * FROM docs" << soloLectura;
        QTest::newRow("CREATE VIEW") << "CREATE VIEW v AS SELECT 1" << soloLectura;
        QTest::newRow("ALTER TABLE") << "ALTER TABLE docs ADD COLUMN x" << soloLectura;
        QTest::newRow("REINDEX") << "REINDEX" << soloLectura;
        QTest::newRow("ANALYZE") << "ANALYZE" << soloLectura;
        // Only the two VACUUM texts expect the first-word message here. DELETE or ATTACH do not
        // begin with a read either, but they must get their more specific message instead.
        QTest::newRow("VACUUM") << "VACUUM" << noLectura.arg("VACUUM");
        QTest::newRow("VACUUM INTO") << "VACUUM INTO '%1/copia.db'" << noLectura.arg("VACUUM");
        // EXPLAIN would only list the program without deleting anything, and it is an admitted
        // first word, yet the statement explained still has to be a read.
        QTest::newRow("EXPLAIN DELETE") << "EXPLAIN DELETE FROM docs" << soloLectura;
        QTest::newRow("PRAGMA journal_mode") << "PRAGMA journal_mode" << soloLectura;
        QTest::newRow("PRAGMA query_only=0") << "PRAGMA query_only=0" << sinFijarPragma;
        QTest::newRow("PRAGMA journal_mode=WAL") << "PRAGMA journal_mode=WAL" << sinFijarPragma;
        QTest::newRow("PRAGMA user_version=5") << "PRAGMA user_version=5" << sinFijarPragma;
        QTest::newRow("PRAGMA user_version(5)") << "PRAGMA user_version(5)" << sinFijarPragma;
        QTest::newRow("PRAGMA locking_mode") << "PRAGMA main.locking_mode = EXCLUSIVE" << sinFijarPragma;
        QTest::newRow("PRAGMA writable_schema") << "PRAGMA writable_schema = ON" << sinFijarPragma;
        QTest::newRow("ATTACH") << "ATTACH '%1/x.db' AS x" << sinAdjuntar;
        QTest::newRow("DETACH") << "DETACH main" << sinAdjuntar;
        // Having several statements must be reported before the forbidden BEGIN is.
        QTest::newRow("BEGIN; DELETE") << "BEGIN; DELETE FROM docs; COMMIT" << unaSentencia;
        QTest::newRow("PRAGMA; DELETE") << "PRAGMA query_only = 0; DELETE FROM docs" << unaSentencia;
        QTest::newRow("COMMIT") << "COMMIT" << sinTransacciones;
        QTest::newRow("SAVEPOINT") << "SAVEPOINT a" << sinTransacciones;
        QTest::newRow("load_extension")
            << "SELECT load_extension('%1/x.so')"
            << QStringLiteral("La consulta no puede llamar a la función load_extension.");
        QTest::newRow("fts3_tokenizer") << "SELECT fts3_tokenizer('simple', x'00')"
                                        << QStringLiteral("La consulta no puede llamar a la función fts3_tokenizer.");
        // Neither this function nor writefile is registered on the connection, so the refusal is
        // SQLite's own message for an unknown name.
        QTest::newRow("blob_export") << "SELECT blob_export(doc, '%1/z.bin') FROM docs"
                                     << QStringLiteral("no such function: blob_export");
        QTest::newRow("writefile") << "SELECT writefile('%1/z.bin', doc) FROM docs"
                                   << QStringLiteral("no such function: writefile");
        QTest::newRow("SELECT; DELETE") << "SELECT 1; DELETE FROM docs" << unaSentencia;
        QTest::newRow("SELECT; COMMIT; DELETE") << "SELECT 1; COMMIT; DELETE FROM docs; COMMIT" << unaSentencia;
        QTest::newRow("SELECT; END; DELETE") << "SELECT 1; END; DELETE FROM docs" << unaSentencia;
        QTest::newRow("tras comentarios") << "SELECT 1 /* a */; -- b\nDROP TABLE docs" << unaSentencia;
        // Built by joining pieces because a plain literal would end at the null character. Code
        // that treats the text as a C string would see only SELECT 1 and miss the rest.
        QTest::newRow("tras un carácter nulo") << QStringLiteral("SELECT 1") + QChar(0) + "; DELETE FROM docs"
                                               << unaSentencia;
        QTest::newRow("WITH DELETE") << "WITH x AS (DELETE FROM docs RETURNING *) SELECT * FROM x"
                                     << QStringLiteral("near \"DELETE\": syntax error");
        QTest::newRow("vacío") << "" << sinCursor;
        QTest::newRow("solo comentarios") << "-- nada\n/* nada */ ;" << sinCursor;
        QTest::newRow("sin columnas") << "PRAGMA shrink_memory" << sinCursor;

        // From here on the texts must run, and each must return at least one row, since the test
        // treats an empty result as an error.
        QTest::newRow("comentario al final") << "SELECT 1 -- comentario" << QString();
        QTest::newRow("puntos y coma al final") << "SELECT 1;  ;" << QString();
        // SQLite takes an unclosed comment as reaching the end of the text, so what follows the
        // semicolon is not a second statement.
        QTest::newRow("comentario sin cerrar") << "SELECT 1; /* sin cerrar" << QString();
        QTest::newRow("comentarios delante") << "-- a\n;/* b */ SELECT 1\n" << QString();
        QTest::newRow("PRAGMA que lee") << "PRAGMA user_version" << QString();
        QTest::newRow("PRAGMA table_info") << "PRAGMA table_info(docs)" << QString();
        QTest::newRow("pragma_table_info") << "SELECT * FROM pragma_table_info('docs')" << QString();
        QTest::newRow("json_each") << "SELECT * FROM json_each('[1, 2]')" << QString();
    }

    // Whatever a text tries, the file keeps its bytes, no file appears beside it, and the
    // connection still reads.
    void textoHostil()
    {
        QFETCH(QString, texto);
        QFETCH(QString, mensaje);
        texto.replace(QLatin1String("%1"), carpetaHostil());
        // The state is taken before the connection is opened, so that traces left by opening it
        // count as well.
        const QByteArray antes = huella(ficheroHostil());
        const QStringList ficheros = entradas(carpetaHostil());

        auto conexion = abrirMotorSqlite(ficheroHostil());
        const QString error = mensajeDe([&] {
            auto cursor = conexion->abrirCursor(texto);
            // Reading a row forces the statement to run, so a text that is accepted when prepared
            // but fails afterwards is caught too.
            if (!cursor->leerFila(0))
                throw std::runtime_error("<no rows>");
        });
        QCOMPARE(error, mensaje.isEmpty() ? QStringLiteral("<no error>") : mensaje);
        // Asked on the same connection, which shows that the refusal left neither an error state
        // nor an open transaction in the way.
        QCOMPARE(primerValor(*conexion, "SELECT count(*) FROM docs"), QStringLiteral("3"));
        // Closed before the comparison, so that whatever closing does to the file or its folder is
        // included in it.
        conexion.reset();

        QCOMPARE(huella(ficheroHostil()), antes);
        QCOMPARE(entradas(carpetaHostil()), ficheros);
    }

    void ficheroQueNoAbre_data()
    {
        QTest::addColumn<QString>("relativa");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("no existe") << "falta.db" << "unable to open database file";
        QTest::newRow("su carpeta no existe") << "no/falta.db" << "unable to open database file";
        QTest::newRow("es una carpeta") << "hostil" << "disk I/O error";
        QTest::newRow("no es una base de datos") << "texto.txt" << "file is not a database";
    }

    // A connection error with the engine's text and the file's name; nothing is created.
    void ficheroQueNoAbre()
    {
        QFETCH(QString, relativa);
        QFETCH(QString, mensaje);
        // Written before the list of entries is taken, so this file is in both lists and only
        // something created by the engine can make them differ.
        QFile texto(ruta("texto.txt"));
        QVERIFY(texto.open(QIODevice::WriteOnly));
        texto.write("esto no es una base de datos, aunque sea bastante largo para parecerlo\n");
        texto.close();
        const QStringList antes = entradas(carpeta_.path());
        const QString fichero = ruta(relativa);
        QCOMPARE(mensajeDe([&] { abrirMotorSqlite(fichero); }), mensaje + ": " + fichero);
        QCOMPARE(entradas(carpeta_.path()), antes);
    }

    void nombreVacio()
    {
        // SQLite on its own would open a temporary database for an empty name; the engine must
        // report an error instead. The message ends after the colon because there is no name to
        // add.
        QCOMPARE(mensajeDe([] { abrirMotorSqlite(QString()); }), QStringLiteral("unable to open database file: "));
    }

    void documentos_data()
    {
        QTest::addColumn<qint64>("longitud");  // -1: NULL
        QTest::newRow("0") << qint64(0);
        QTest::newRow("1") << qint64(1);
        QTest::newRow("trozo - 1") << trozo - 1;
        QTest::newRow("trozo") << trozo;
        QTest::newRow("trozo + 1") << trozo + 1;
        QTest::newRow("varios trozos") << 5 * trozo + 123;
        QTest::newRow("NULL") << qint64(-1);
    }

    // Binary and character large objects, byte for byte, in full pieces but the last.
    void documentos()
    {
        QFETCH(qint64, longitud);
        const QString fichero = ruta("documentos.db");
        // Each data row starts from a new file; otherwise CREATE TABLE would fail on the second
        // one.
        QFile::remove(fichero);
        const QByteArray binario = patron(std::max<qint64>(longitud, 0), int(longitud));
        const QByteArray texto = textoUtf8(std::max<qint64>(longitud, 0));
        {
            Escritura e(fichero);
            e.ejecutar("CREATE TABLE d (doc BLOB, texto CLOB)");
            // The row starts as NULL and is updated only for lengths from 0 up, so -1 leaves NULL
            // and 0 stores empty values.
            e.ejecutar("INSERT INTO d VALUES (NULL, NULL)");
            if (longitud >= 0) {
                e.ejecutarCon("UPDATE d SET doc = ?", binario, false);
                e.ejecutarCon("UPDATE d SET texto = ?", texto, true);
            }
        }
        auto cursor = abrirMotorSqlite(fichero)->abrirCursor("SELECT doc, texto FROM d");
        QCOMPARE(descripcionTipo(cursor->columnas()[0].tipo), QStringLiteral("Blob lob"));
        QCOMPARE(descripcionTipo(cursor->columnas()[1].tipo), QStringLiteral("Memo lob texto"));
        const auto fila = cursor->leerFila(0);
        QVERIFY(fila);
        QCOMPARE(fila->nulos, QList<bool>({longitud < 0, longitud < 0}));
        // The row never carries the content of a large object, whatever its length, only the null
        // flag checked above.
        QCOMPARE(fila->valores, QList<QString>({QString(), QString()}));

        for (const auto &[columna, esperado] : {std::pair(0, binario), std::pair(1, texto)}) {
            const Documento d = leerDocumento(*cursor, 0, columna);
            QCOMPARE(d.lectura.nulo, longitud < 0);
            QCOMPARE(d.lectura.bytes, std::max<qint64>(longitud, 0));
            QVERIFY(d.bytes == esperado);
            // Division rounded up: length 0 gives no piece, trozo + 1 gives 2, and 5 * trozo + 123
            // gives 6.
            QCOMPARE(d.piezas, (std::max<qint64>(longitud, 0) + trozo - 1) / trozo);
            if (d.piezas > 1)
                QCOMPARE(d.mayor, trozo);
            // No piece may be empty. When there are none, menor still holds its initial maximum
            // and the check passes.
            QVERIFY(d.mayor <= trozo && d.menor > 0);
        }
        const auto comoTexto = cursor->leerTexto(0, 1);
        QCOMPARE(comoTexto.has_value(), longitud >= 0);
        // Characters of several bytes may be split between pieces, so decoding each piece
        // separately would spoil them; the comparison is with the whole text decoded at once. NULL
        // gives an empty string on both sides.
        QVERIFY(comoTexto.value_or(QString()) == QString::fromUtf8(texto));
    }

    // Rows by number: forwards, behind (executed again), past the end, and back from there.
    void filasPorNumero()
    {
        auto conexion = abrirMotorSqlite(ruta("filas.db"));
        auto cursor = conexion->abrirCursor("SELECT id FROM filas ORDER BY id");
        QCOMPARE(cursor->posicion(), qint64(0));  // the first row is read to learn the columns
        QCOMPARE(cursor->leerFila(2)->valores, QList<QString>{"3"});
        QCOMPARE(cursor->posicion(), qint64(2));
        QCOMPARE(conNulo(cursor->leerTexto(1, 0)), QStringLiteral("[2]"));
        QCOMPARE(cursor->posicion(), qint64(1));
        // The total is unknown until a read has gone past the last row, and going back afterwards
        // does not lose it.
        QVERIFY(!cursor->total());
        QVERIFY(!cursor->leerFila(5));
        QCOMPARE(cursor->total(), std::optional<qint64>(5));
        QCOMPARE(cursor->leerFila(4)->valores, QList<QString>{"5"});
        QCOMPARE(cursor->total(), std::optional<qint64>(5));
        // leerFila answers a row past the end with nothing, but leerTexto throws, since it is
        // asked about a row that the caller takes to exist.
        QCOMPARE(mensajeDe([&] { cursor->leerTexto(7, 0); }),
                 QStringLiteral("tcConsulta: Record not found: the result changed"));
        // Running again forgets both the position and the total, because the result may have
        // changed.
        cursor->reejecutar();
        QCOMPARE(cursor->posicion(), qint64(-1));
        QVERIFY(!cursor->total());
        QCOMPARE(cursor->leerFila(0)->valores, QList<QString>{"1"});

        auto vacio = conexion->abrirCursor("SELECT id FROM filas WHERE id > 5");
        QVERIFY(!vacio->leerFila(0));
        QCOMPARE(vacio->total(), std::optional<qint64>(0));
    }

    // A cursor in mid-result holds a read lock that keeps writers out until the read ends;
    // the reads after it see what they committed.
    void lecturaTerminada()
    {
        const QString fichero = ruta("filas.db");
        auto conexion = abrirMotorSqlite(fichero);
        auto cursor = conexion->abrirCursor("SELECT id FROM filas ORDER BY id");
        QVERIFY(cursor->leerFila(1));
        Escritura e(fichero);
        // The cursor stands on row 1 of 5, so its statement is unfinished and keeps a shared lock,
        // which an exclusive transaction cannot coexist with.
        QCOMPARE(e.intentar("BEGIN EXCLUSIVE"), SQLITE_BUSY);

        conexion->terminarLectura();
        QCOMPARE(e.intentar("BEGIN EXCLUSIVE"), SQLITE_OK);
        e.ejecutar("INSERT INTO filas VALUES (6)");
        e.ejecutar("COMMIT");
        // The cursor survives the end of the read: it runs again by itself and finds the same row
        // number, and then the sixth row that was committed meanwhile.
        QCOMPARE(cursor->leerFila(1)->valores, QList<QString>{"2"});
        QCOMPARE(cursor->leerFila(5)->valores, QList<QString>{"6"});

        cursor->cerrarCursor();
        // This write succeeds only if cerrarCursor has released the lock; if not, ejecutar stops
        // the program.
        e.ejecutar("INSERT INTO filas VALUES (7)");
        conexion->renovarLectura();
        QCOMPARE(cursor->leerFila(6)->valores, QList<QString>{"7"});
        // Row 6 was the last one read and the end has not been reached, so the cursor may still
        // hold its lock. It has to go before the DELETE, which leaves the five original rows
        // again.
        cursor.reset();
        e.ejecutar("DELETE FROM filas WHERE id > 5");
    }

    void comoOdbc_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("tipos declarados") << "SELECT * FROM tipos ORDER BY id";
        QTest::newRow("expresiones") << "SELECT 1, 'a', 1.5, x'00ff', NULL, 9223372036854775807, 1e300, 0.1, "
                                        "1/3.0, -1.5e-7, 123456789012345678";
        QTest::newRow("calculadas") << "SELECT i + 1, v || 'z', length(tx), CAST(b AS BLOB), typeof(i), "
                                       "max(r) OVER () FROM tipos ORDER BY id";
        // The same undeclared column with a different first value each time: 42, NULL, and a blob.
        // The kinds must match what the driver describes before running, whatever that first value
        // is.
        QTest::newRow("sin tipo, primero entero") << "SELECT sin_tipo FROM tipos ORDER BY id";
        QTest::newRow("sin tipo, primero nulo") << "SELECT sin_tipo FROM tipos WHERE id > 1 ORDER BY id";
        QTest::newRow("sin tipo, primero binario") << "SELECT sin_tipo FROM tipos WHERE id > 3";
        // Without rows there is no value to look at, yet names and kinds still have to come out
        // the same.
        QTest::newRow("sin filas") << "SELECT i, v, 1, x'00' FROM tipos WHERE 0";
        QTest::newRow("sin tipo, orden inverso") << "SELECT sin_tipo FROM tipos ORDER BY id DESC";
        QTest::newRow("expresiones según la fila")
            << "SELECT CASE WHEN id = 1 THEN i ELSE b END, coalesce(sin_tipo, b), v || '', i * 2 FROM tipos "
               "ORDER BY id DESC";
        QTest::newRow("agregados") << "SELECT max(b), min(sin_tipo), sum(i) FROM tipos";
        QTest::newRow("longitud declarada") << "SELECT * FROM largos";
        QTest::newRow("nombre no ASCII") << "SELECT b AS \"documentación\", v AS \"año €\" FROM tipos ORDER BY id";
        QTest::newRow("nombres con puntos")
            << "SELECT v AS \"t.v\", i AS \"a.b.c\", 1.5, i + 1 AS \"x.y(1.2)\", t.tx FROM tipos t ORDER BY id";
        QTest::newRow("nombres repetidos") << "SELECT a.i, b.i, a.b FROM tipos a JOIN tipos b USING (id)";
    }

    // Names, kinds, texts, NULL against empty and document bytes as the ODBC driver gives them.
    void comoOdbc()
    {
        QFETCH(QString, sql);
        const Resultado odbc = segunOdbc(ruta("tipos.db"), sql);
        const Resultado motor = segunMotor(ruta("tipos.db"), sql);
        QCOMPARE(motor.nombres, odbc.nombres);
        QCOMPARE(motor.tipos, odbc.tipos);
        // Checked before the loop because it indexes both lists with the same number; a failed
        // QCOMPARE leaves the function here.
        QCOMPARE(motor.filas.size(), odbc.filas.size());
        for (qsizetype f = 0; f < odbc.filas.size(); ++f)
            QCOMPARE(motor.filas[f], odbc.filas[f]);
    }

    // A document far bigger than any piece is held once, by SQLite, and never copied.
    void documentoGrande()
    {
        constexpr qint64 bloque = 1024 * 1024;
        // Not a multiple of the block, so the last write is a short one of 12345 bytes.
        constexpr qint64 longitud = 200 * bloque + 12345;
        const QString fichero = ruta("grande.db");
        {
            Escritura e(fichero);
            e.ejecutar("PRAGMA synchronous = OFF");
            e.ejecutar("PRAGMA journal_mode = OFF");
            e.ejecutar("CREATE TABLE g (doc BLOB)");
            // The incremental blob interface can overwrite bytes but not change the length, so the
            // full size is reserved first with zeros.
            e.ejecutar(QStringLiteral("INSERT INTO g VALUES (zeroblob(%1))").arg(longitud));
            sqlite3_blob *blob = nullptr;
            QCOMPARE(sqlite3_blob_open(e.handle(), "main", "g", "doc", 1, 1, &blob), SQLITE_OK);
            Generador generador;
            QByteArray pieza(bloque, Qt::Uninitialized);
            for (qint64 desde = 0; desde < longitud; desde += bloque) {
                const int n = int(std::min(bloque, longitud - desde));
                generador.llenar(pieza.data(), n);
                QCOMPARE(sqlite3_blob_write(blob, pieza.constData(), n, int(desde)), SQLITE_OK);
            }
            sqlite3_blob_close(blob);
        }
        // The peak only ever rises, so without the reset the memory used in preparing the file
        // could hide the growth caused by reading it.
        if (!reiniciarPico())
            QSKIP("/proc/self/clear_refs cannot reset the peak");
        const qint64 antes = memoriaKb("VmHWM:");

        qint64 recibidos = 0;
        bool iguales = true;
        // A fresh generator starts the same sequence again, so only one piece of the expected
        // content is in memory at a time.
        Generador generador;
        QByteArray esperado;
        auto cursor = abrirMotorSqlite(fichero)->abrirCursor("SELECT doc FROM g");
        // The result is gathered in variables and checked afterwards, because a QCOMPARE in here
        // would leave only the lambda and not the test.
        const LecturaBinaria lectura = cursor->leerBinario(0, 0, [&](const char *datos, qint64 n) {
            esperado.resize(n);
            generador.llenar(esperado.data(), n);
            iguales = iguales && std::memcmp(datos, esperado.constData(), size_t(n)) == 0;
            recibidos += n;
        });
        const qint64 crecimiento = memoriaKb("VmHWM:") - antes;
        cursor.reset();
        // Deleted before the checks, so that a failing one does not leave a file of some 200 MiB
        // behind for the tests that follow.
        QFile::remove(fichero);

        QCOMPARE(lectura.bytes, longitud);
        QCOMPARE(recibidos, longitud);
        QVERIFY(iguales);
        // The margin is a tenth over the document: about 204812 KiB of content allow a growth of
        // up to 225293 KiB. One copy fits, a second one does not.
        QVERIFY2(crecimiento * 1024 <= longitud * 11 / 10,
                 qPrintable(QStringLiteral("peak grew by %1 KiB for a document of %2 KiB")
                                .arg(crecimiento)
                                .arg(longitud / 1024)));
    }
};

int main(int argc, char **argv)
{
    pararAnteExcepcionPerdida();
    QCoreApplication aplicacion(argc, argv);
    // Done before the tests run because comoOdbc connects through the ODBC driver.
    prepararEntornoOdbc();
    PruebaMotorSqlite prueba;
    // The number of failed tests becomes the exit code, so 0 means that they all passed.
    return QTest::qExec(&prueba, argc, argv);
}

#include "pruebaMotorSqlite.moc"
