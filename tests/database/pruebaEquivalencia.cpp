// One table over the same data on every engine path (SQLite, PostgreSQL and MariaDB through
// their own engines and through ODBC): the kinds of columns and expressions, the names, the
// parameter markers and the several-statements refusal; on MariaDB, the texts of values too. A row expects one answer
// per database; where an engine of its own and its driver differ, README says why.

#include "baseDatos.h"
#include "comun/aperturaMotor.h"
#include "consulta.h"
#include "entornoPruebas.h"

#include <QtTest>

namespace {

const QString variasSentencias =
    QStringLiteral("La consulta tiene más de una sentencia SQL; solo se admite una por consulta.");

QString rechazo(const QString &marcador)
{
    return QStringLiteral("tcConsulta: No value for parameter '%1'").arg(marcador);
}

// What a query gave: the refusal's text, "<error>" for the engine's own error, else "<filas>".
QString desenlace(BaseDatos &bd, const QString &texto)
{
    Consulta consulta;
    const QString error = mensajeDe([&] { consulta.abrir(bd, texto); });
    if (error == QLatin1String("<no error>"))
        return QStringLiteral("<filas>");
    if (error.startsWith(QLatin1String("tcConsulta: No value")) || error == variasSentencias)
        return error;
    return QStringLiteral("<error>");
}

} // namespace

class PruebaEquivalencia : public QObject {
    Q_OBJECT
public:
    explicit PruebaEquivalencia(Motor motor) : motor_(motor), bd_(aperturaDe(motor)) {}

private:
    Motor motor_;
    BaseDatos bd_;

    bool sqlite() const { return motor_.base == Base::sqlite; }
    bool postgres() const { return motor_.base == Base::postgres; }
    bool mariadb() const { return motor_.base == Base::mariadb; }

    QString nombre(const QString &n) const
    {
        return mariadb() ? QLatin1Char('`') + n + QLatin1Char('`') : QLatin1Char('"') + n + QLatin1Char('"');
    }

    QString binario(const char *hex) const
    {
        return postgres() ? QStringLiteral("'\\x%1'::bytea").arg(QLatin1String(hex))
                          : QStringLiteral("x'%1'").arg(QLatin1String(hex));
    }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_equivalencia");
        const QString comunes = "id integer, v10 varchar(10), v255 varchar(255), v256 varchar(256), ";
        const QString doc = nombre(QStringLiteral("documentación"));
        switch (motor_.base) {
        case Base::sqlite:
            c->ejecutar("CREATE TABLE bdp_equivalencia (" + comunes
                        + "v300 nvarchar(300), v4000 varchar2(4000), c256 char(256), sin_tipo, " + doc + " blob)");
            c->ejecutar("INSERT INTO bdp_equivalencia VALUES (1, 'a', 'b', 'c', 'd', 'e', 'f', 5, x'01')");
            c->ejecutar("INSERT INTO bdp_equivalencia VALUES (2, 'a', 'b', 'c', 'd', 'e', 'f', x'0203', x'0203')");
            break;
        case Base::postgres:
            c->ejecutar("CREATE EXTENSION IF NOT EXISTS citext");
            c->ejecutar("CREATE TABLE bdp_equivalencia (" + comunes
                        + "v300 varchar(300), v4000 varchar(4000), c256 char(256), j json, jb jsonb, "
                          "ci citext, "
                        + doc + " bytea)");
            for (int id : {1, 2}) {
                c->ejecutar(QStringLiteral("INSERT INTO bdp_equivalencia VALUES (%1, 'a', 'b', 'c', 'd', 'e', "
                                           "'f', '{\"a\": %1}', '{\"a\": %1}', 'Ci', %2)")
                                .arg(id)
                                .arg(binario(id == 1 ? "01" : "0203")));
            }
            break;
        case Base::mariadb:
            c->ejecutar("CREATE TABLE bdp_equivalencia (" + comunes
                        + "v300 varchar(300), v4000 varchar(4000), c255 char(255), j json, " + doc
                        + " longblob) CHARACTER SET utf8mb4");
            for (int id : {1, 2}) {
                c->ejecutar(QStringLiteral("INSERT INTO bdp_equivalencia VALUES (%1, 'a', 'b', 'c', 'd', 'e', "
                                           "'f', '{\"a\": %1}', %2)")
                                .arg(id)
                                .arg(binario(id == 1 ? "01" : "0203")));
            }
            c->ejecutar("DROP TABLE IF EXISTS bdp_valores");
            c->ejecutar("CREATE TABLE bdp_valores (`tinyint` tinyint, `boolean` boolean, `smallint` smallint, "
                        "`mediumint` mediumint, `int` int, `bigint` bigint, `bigint unsigned` bigint unsigned, "
                        "`decimal` decimal(10,2), `decimal negativo` decimal(5,3), `float` float, "
                        "`float 0.1` float, `double 0.1` double, `double 1e300` double, `date` date, "
                        "`time` time, `time negativo` time, `time(3)` time(3), `datetime` datetime, "
                        "`datetime(6)` datetime(6), `timestamp` timestamp NULL, `year` year, `bit(1)` bit(1), "
                        "`bit(8)` bit(8), `char` char(5), `varchar` varchar(20), "
                        "`varchar binario` varchar(20) COLLATE utf8mb4_bin, `enum` enum('uno','dos'), "
                        "`set` set('x','y'), `binary` binary(3), `varbinary con NUL` varbinary(4), "
                        "`varbinary UTF-8` varbinary(4), `varchar con NUL` varchar(5), `text` text, "
                        "`json` json, `tinyblob` tinyblob, `NULL` int) CHARACTER SET utf8mb4");
            c->ejecutar("INSERT INTO bdp_valores VALUES (-5, true, 300, 70000, -2147483648, "
                        "9007199254740993, 18446744073709551615, 3.50, -0.125, 1.5, 0.1, 0.1, 1e300, "
                        "'2024-01-02', '12:34:56', '-838:59:59', '01:02:03.450', '2024-01-02 03:04:05', "
                        "'2024-01-02 03:04:05.000600', '2024-02-29 23:59:59', 2024, b'1', b'101', 'ab', "
                        "'ñandú €', 'Bin', 'dos', 'x,y', 'ab', x'00ff', x'c3b1', concat('a', char(0), 'b'), "
                        "'texto\\nlargo', '{\\\"a\\\": 1}', x'41ff00', NULL)");
            break;
        }
        bd_.conectar(parametrosDe(motor_), {});
    }

    void tipos_data()
    {
        QTest::addColumn<QString>("expresion");
        QTest::addColumn<bool>("agregado");  // one row: the two runs pick rows instead of orders
        QTest::addColumn<QString>("tipo");   // the kind on this database; empty: no such column
        const auto tipoDe = [this](const char *s, const char *p, const char *m) {
            return QString::fromUtf8(sqlite() ? s : postgres() ? p : m);
        };
        const QString doc = nombre(QStringLiteral("documentación"));
        const auto caso = [&](const char *nombreCaso, const QString &expresion, const char *s, const char *p,
                              const char *m, bool agregado = false) {
            QTest::newRow(nombreCaso) << expresion << agregado << tipoDe(s, p, m);
        };
        // SQLite's and PostgreSQL's engines give a char or varchar longer than 255 as the
        // drivers did: a memo. MariaDB's driver keeps its strings strings.
        caso("varchar 10", "v10", "String", "String", "String");
        caso("varchar 255", "v255", "String", "String", "String");
        caso("varchar 256", "v256", "Memo", "Memo", "String");
        caso("varchar 300", "v300", "Memo", "Memo", "String");
        caso("varchar 4000", "v4000", "Memo", "Memo", "String");
        caso("char 256", "c256", "Memo", "Memo", "");
        caso("documento", doc, "Blob", "Blob", "Blob");
        // SQLite: no declared type, whatever the first row holds (5 or a blob).
        caso("sin tipo", "sin_tipo", "String", "", "");
        caso("CASE", "CASE WHEN id = 1 THEN 5 ELSE " + doc + " END", "String", "", "");
        caso("COALESCE", "coalesce(sin_tipo, " + doc + ")", "String", "", "");
        caso("expresión", "id * 2", "String", "Integer", "Largeint");
        caso("agregado", "max(sin_tipo)", "String", "", "", true);
        caso("agregado de documentos", (postgres() ? "string_agg(" + doc + ", CAST('' AS bytea))" : "max(" + doc + ")"),
             "String", "Blob", "Blob", true);
        // psqlODBC knows no json, jsonb or citext: strings; MariaDB's json is a longtext.
        caso("json", "j", "", "String", "Memo");
        caso("jsonb", "jb", "", "String", "");
        caso("citext", "ci", "", "String", "");
        caso("texto de varchar", "v10 || v300", "String", "Memo", "");
    }

    // The same kind in both orders of the rows, through the engine and through its driver.
    void tipos()
    {
        QFETCH(QString, expresion);
        QFETCH(bool, agregado);
        QFETCH(QString, tipo);
        if (tipo.isEmpty())
            QSKIP("no such column on this database");
        for (const char *variante : {"1", "2"}) {
            const QString texto =
                agregado ? QStringLiteral("SELECT %1 AS c FROM bdp_equivalencia WHERE id = %2").arg(expresion, variante)
                         : QStringLiteral("SELECT %1 AS c FROM bdp_equivalencia ORDER BY id %2")
                               .arg(expresion, variante == QLatin1String("1") ? "ASC" : "DESC");
            Consulta consulta;
            consulta.abrir(bd_, texto);
            QCOMPARE(consulta.campo(0).nombre(), QStringLiteral("c"));
            QCOMPARE(consulta.campo(0).tipo(), tipo);
        }
    }

    // A name that is not ASCII is found by its characters, and its document is read.
    void nombresNoAscii()
    {
        Consulta consulta;
        consulta.abrir(bd_, "SELECT " + nombre(QStringLiteral("documentación")) + ", id AS "
                                + nombre(QStringLiteral("número")) + " FROM bdp_equivalencia ORDER BY id");
        QCOMPARE(consulta.campo(0).nombre(), QStringLiteral("documentación"));
        QCOMPARE(consulta.campo(1).nombre(), QStringLiteral("número"));
        QVERIFY(consulta.fieldByName(QStringLiteral("DOCUMENTACIÓN")).isBlob());
        QCOMPARE(consulta.fieldByName(QStringLiteral("número")).asString(), QStringLiteral("1"));
        QByteArray bytes;
        consulta.fieldByName(QStringLiteral("documentación")).leerDocumento([&](const char *datos, qint64 n) {
            bytes.append(datos, n);
        });
        QCOMPARE(bytes, QByteArray("\x01", 1));
    }

    // MariaDB: each kind and each value's text as the MariaDB ODBC driver gives them, on
    // both engine paths. The driver hands values over as C strings in UTF-8: a text ends at
    // its first NUL, and binary strings and wider BIT values show their bytes read as UTF-8.
    void valoresMariadb_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        const auto caso = [](const char *columna, const char *tipo, const QString &texto) {
            QTest::newRow(columna) << QString::fromLatin1(columna) << QString::fromLatin1(tipo) << texto;
        };
        caso("tinyint", "Smallint", "-5");
        caso("boolean", "Smallint", "1");
        caso("smallint", "Smallint", "300");
        caso("mediumint", "Integer", "70000");
        caso("int", "Integer", "-2147483648");
        caso("bigint", "Largeint", "9007199254740993");
        caso("bigint unsigned", "Largeint", "18446744073709551615");
        caso("decimal", "BCD", "3.50");
        caso("decimal negativo", "BCD", "-0.125");
        caso("float", "Float", "1.5");
        caso("float 0.1", "Float", "0.1");
        caso("double 0.1", "Float", "0.1");
        caso("double 1e300", "Float", "1e300");
        caso("date", "Date", "2024-01-02");
        caso("time", "Time", "12:34:56");
        caso("time negativo", "Time", "-838:59:59");
        caso("time(3)", "Time", "01:02:03.450");
        caso("datetime", "DateTime", "2024-01-02 03:04:05");
        caso("datetime(6)", "DateTime", "2024-01-02 03:04:05.000600");
        caso("timestamp", "DateTime", "2024-02-29 23:59:59");
        caso("year", "Smallint", "2024");
        // One bit reads "0" or "1", as PostgreSQL's boolean does.
        caso("bit(1)", "Boolean", "1");
        caso("bit(8)", "Bytes", QString(QChar(5)));
        caso("char", "String", "ab");
        caso("varchar", "String", QStringLiteral("ñandú €"));
        caso("varchar binario", "String", "Bin");
        caso("enum", "String", "dos");
        caso("set", "String", "x,y");
        caso("binary", "Bytes", "ab");
        caso("varbinary con NUL", "VarBytes", "");
        caso("varbinary UTF-8", "VarBytes", QStringLiteral("ñ"));
        caso("varchar con NUL", "String", "a");
        caso("text", "Memo", "texto\nlargo");
        caso("json", "Memo", "{\"a\": 1}");
        caso("tinyblob", "Blob", QStringLiteral("A\u00ff") + QChar(0));
        caso("NULL", "Integer", "");
    }

    void valoresMariadb()
    {
        QFETCH(QString, columna);
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        if (!mariadb())
            QSKIP("MariaDB's types");
        Consulta consulta;
        consulta.abrir(bd_, "SELECT `" + columna + "` FROM bdp_valores");
        const Campo &campo = consulta.campo(0);
        QCOMPARE(campo.tipo(), tipo);
        QCOMPARE(campo.asString(), texto);
        QCOMPARE(campo.isNull(), columna == QLatin1String("NULL"));
    }

    // Bytes that are no UTF-8 in a binary string: the driver fails the read ("Ansi to Unicode
    // conversion error occurred"); MariaDB's own engine shows them as U+FFFD.
    void binarioNoUtf8()
    {
        if (!mariadb() || motor_.odbc)
            QSKIP("MariaDB's own engine");
        Consulta consulta;
        consulta.abrir(bd_, "SELECT x'41ff42' AS c");
        QCOMPARE(consulta.campo(0).tipo(), QStringLiteral("VarBytes"));
        QCOMPARE(consulta.campo(0).asString(), QStringLiteral("A\ufffdB"));
    }

    void marcadores_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        const QString consulta = QStringLiteral("SELECT id FROM bdp_equivalencia WHERE id = %1");
        const bool pg = postgres();
        const bool pgOdbc = pg && motor_.odbc;
        const auto caso = [&](const char *nombreCaso, const QString &marcador, const QString &esperado) {
            QTest::newRow(nombreCaso) << consulta.arg(marcador) << esperado;
        };
        const QString error = QStringLiteral("<error>");
        // PostgreSQL's own engine reads "?" as the operator character it is; psqlODBC made it
        // a marker.
        caso("?", "?", pg && !pgOdbc ? error : rechazo("?"));
        caso("?1", "?1", pg && !pgOdbc ? error : rechazo("?1"));
        caso(":nombre", ":nombre", rechazo("nombre"));
        caso("$x", "$x", sqlite() ? rechazo("$x") : error);
        // MariaDB: a user variable, NULL until set.
        caso("@x", "@x", sqlite() ? rechazo("@x") : mariadb() ? QStringLiteral("<filas>") : error);
        caso("$1", "$1", mariadb() ? error : rechazo("$1"));
        QTest::newRow("entre comillas") << "SELECT '?', ':x', '$1', '@x' AS x" << QStringLiteral("<filas>");
        // The SQLite driver counts a "?" inside a comment too, and fails on the count.
        caso("en un comentario", "1 -- ? $1 @x\n", sqlite() && motor_.odbc ? error : QStringLiteral("<filas>"));
        QTest::newRow("varias sentencias") << "SELECT 1; SELECT 2" << variasSentencias;
    }

    // A marker is refused in the words a ":name" is, on every engine, and nothing runs.
    void marcadores()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(desenlace(bd_, texto), esperado);
        QVERIFY(bd_.abierta());
    }
};

int main(int argc, char **argv)
{
    return ejecutarPorMotor<PruebaEquivalencia>(argc, argv);
}

#include "pruebaEquivalencia.moc"
