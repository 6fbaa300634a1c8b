// Values arrive in binary form; their texts are those psql shows for the same values
// (booleans as "1"/"0" and timestamptz in the session's zone without offset, as through
// psqlODBC). Types the engine does not print itself are printed by the server.

#include "entornoPostgres.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstring>

namespace {

QString literal(const QString &texto)
{
    return literalSql(texto);
}

// Builds 400 double precision inputs as quoted SQL literals: 22 fixed ones, random bit patterns up
// to a total of 300, then 100 values of everyday size. They stay text, so the server does the
// parsing.
QStringList reales8(QRandomGenerator &azar)
{
    // The fixed values sit on borders of the printed form, such as 0.0001 against 9.99e-05, and on
    // the limits of the type: 5e-324 is the smallest subnormal and 1.7976931348623157e308 the
    // largest finite value.
    QStringList valores{"0",
                        "-0",
                        "1",
                        "0.1",
                        "100",
                        "1e15",
                        "999999999999999",
                        "1e16",
                        "123456789012345678",
                        "0.0001",
                        "9.99e-05",
                        "1e-05",
                        "5e-324",
                        "2.2250738585072014e-308",
                        "1.7976931348623157e308",
                        "1e21",
                        "1e22",
                        "NaN",
                        "Infinity",
                        "-Infinity",
                        "-1.5",
                        "3.141592653589793"};
    // The size counts the fixed values too, so a discarded pattern simply costs another turn and
    // the total still comes to 300.
    while (valores.size() < 300) {
        const quint64 bits = azar.generate64();
        double valor;
        // Copying the bytes reinterprets them as a double without breaking the aliasing rules, as
        // a pointer cast would.
        std::memcpy(&valor, &bits, sizeof valor);
        // NaN and the infinities are already in the fixed list, in a spelling the server accepts.
        // Seventeen significant digits are enough for a finite double to be read back as the same
        // value.
        if (std::isfinite(valor))
            valores << QString::asprintf("%.17g", valor);
    }
    // Random bits spread over the whole exponent range and rarely give everyday sizes. This adds
    // factors from 1e-8 to 1e19, since the upper bound 20 is excluded.
    for (int i = 0; i < 100; ++i)
        valores << QString::asprintf("%.17g", azar.generateDouble() * std::pow(10.0, azar.bounded(-8, 20)));
    QStringList literales;
    for (const QString &v : valores)
        literales << literal(v);
    return literales;
}

QStringList reales4(QRandomGenerator &azar)
{
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold, so the server already
    // rounds it while reading the literal.
    QStringList valores{"0",        "-0",        "1",       "0.1",   "123456",         "999999",       "1e6",
                        "1234567",  "0.0001",    "9.9e-05", "1e-45", "1.17549435e-38", "3.4028235e38", "NaN",
                        "Infinity", "-Infinity", "16777217"};
    while (valores.size() < 300) {
        const quint32 bits = azar.generate();
        float valor;
        std::memcpy(&valor, &bits, sizeof valor);
        // Nine significant digits are what a float needs to survive the trip through text, against
        // seventeen for a double.
        if (std::isfinite(valor))
            valores << QString::asprintf("%.9g", double(valor));
    }
    QStringList literales;
    for (const QString &v : valores)
        literales << literal(v);
    return literales;
}

QStringList numericos(QRandomGenerator &azar)
{
    // PostgreSQL keeps numeric in base 10000, so 0.0001, 10000 and 9999.9999 lie on the borders of
    // its four-digit groups. Trailing zeros count as well: 0.0 and -0.00010 carry a scale that
    // must show in the text.
    QStringList valores{"0",        "0.0",       "-0.00",      "0.0001",
                        "-0.00010", "10000",     "9999.9999",  "1e-100",
                        "1e100",    "NaN",       "Infinity",   "-Infinity",
                        "0.5",      "100000000", "0.00000001", "12345678901234567890.12345678901234567890"};
    // Both digit counts run from 0 to 29 independently, and leading or trailing zeros may occur.
    // With 0 integer digits and 2 decimals a value looks like -0.35.
    for (int i = 0; i < 300; ++i) {
        QString v = azar.bounded(2) ? QStringLiteral("-") : QString();
        const int enteras = azar.bounded(0, 30);
        const int decimales = azar.bounded(0, 30);
        for (int d = 0; d < enteras; ++d)
            v += QChar('0' + azar.bounded(10));
        // Without this zero, a draw of no digits at all would leave an empty text or a bare minus
        // sign, which is no number.
        if (enteras == 0)
            v += QLatin1Char('0');
        if (decimales > 0) {
            v += QLatin1Char('.');
            for (int d = 0; d < decimales; ++d)
                v += QChar('0' + azar.bounded(10));
        }
        valores << v;
    }
    QStringList literales;
    for (const QString &v : valores)
        literales << literal(v);
    return literales;
}

// Returns SQL expressions, some quoted and some computed. They can be mixed because comoPsql puts
// each one in parentheses before casting it.
QStringList fechas(QRandomGenerator &azar)
{
    QStringList literales{"'infinity'",      "'-infinity'",  "'4713-11-24 BC'", "'0001-01-01'",
                          "'0001-12-31 BC'", "'1999-12-31'", "'2000-02-29'",    "'5874897-12-31'",
                          "'10000-01-01'",   "'1900-03-01'"};
    // The bounds keep the sum inside the date type: 2000-01-01 is Julian day 2451545, so the
    // lowest offset lands on Julian day 1, one day after the earliest date in the list above.
    for (int i = 0; i < 300; ++i)
        literales << QStringLiteral("'2000-01-01'::date + %1").arg(azar.bounded(-2451544, 2000000000));
    return literales;
}

QStringList horas(QRandomGenerator &azar)
{
    QStringList literales{"'00:00'",      "'23:59:59.999999'", "'24:00'",
                          "'12:30:15.5'", "'00:00:00.000001'", "'07:08:09.12'"};
    // Draws microseconds within one day and writes them as seconds with six decimals. For example,
    // 45015500000 becomes 45015.500000, which is 12:30:15.5.
    for (int i = 0; i < 100; ++i)
        literales << QStringLiteral("'00:00'::time + make_interval(secs => %1)")
                         .arg(double(azar.bounded(86400LL * 1000000)) / 1e6, 0, 'f', 6);
    return literales;
}

// zona: the offset written in the literals, for timestamptz.
QStringList marcas(QRandomGenerator &azar, const QString &zona)
{
    const QString tipo = zona.isEmpty() ? QStringLiteral("timestamp") : QStringLiteral("timestamptz");
    // The 2024 pairs stand on either side of the European clock changes at 01:00 UTC: in Madrid
    // 00:59:59.999999 shows as 01:59:59.999999, and 01:00 as 03:00. The zone goes before BC, where
    // the server accepts it.
    QStringList literales{"'infinity'",
                          "'-infinity'",
                          "'2000-01-01 00:00" + zona + "'",
                          "'1999-12-31 23:59:59.999999" + zona + "'",
                          "'0044-03-15 12:00" + zona + " BC'",
                          "'4713-11-25 00:00" + zona + " BC'",
                          "'200000-12-31 23:59:59.5" + zona + "'",
                          "'1850-06-01 12:00" + zona + "'",
                          "'1901-12-13 20:45:52" + zona + "'",
                          "'2024-03-31 00:59:59.999999" + zona + "'",
                          "'2024-03-31 01:00" + zona + "'",
                          "'2024-10-27 00:59:59" + zona + "'",
                          "'2024-10-27 01:00" + zona + "'",
                          "'2100-07-01 00:00" + zona + "'"};
    // Each arg call fills the lowest marker left, so the type comes last although %4 stands before
    // %2 in the text.
    for (int i = 0; i < 200; ++i)
        literales << QStringLiteral("'2000-01-01 00:00%1'::%4 + make_interval(days => %2, secs => %3)")
                         .arg(zona)
                         .arg(azar.bounded(-800000, 800000))
                         .arg(double(azar.bounded(86400LL * 1000000)) / 1e6, 0, 'f', 6)
                         .arg(tipo);
    return literales;
}

QStringList uuids(QRandomGenerator &azar)
{
    QStringList literales{"'00000000-0000-0000-0000-000000000000'", "'ffffffff-ffff-ffff-ffff-ffffffffffff'"};
    for (int i = 0; i < 20; ++i) {
        QByteArray bytes(16, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(azar.bounded(256));
        // The hex has no hyphens, which uuid input accepts, while the expected text has them.
        literales << "'" + QString::fromLatin1(bytes.toHex()) + "'";
    }
    return literales;
}

} // namespace

// Each data row has the same SQL values read twice, once through psql and once through the engine,
// and asks for equal texts.
class PruebaValoresPostgres : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The inner parentheses keep the comma inside the braces from splitting the macro argument
        // in two.
        COMPROBAR_MOTOR((Motor{Base::postgres, false}));
        escribirFuentesPostgres(QStringLiteral("secreto_sin_uso"));
        QCOMPARE(prepararRolesPg(), QString());
        // Dropping first lets the CREATE statements succeed even when an interrupted run left the
        // types behind. An empty string from psql means that no error came back.
        QCOMPARE(psql("DROP TYPE IF EXISTS mv_humor, mv_par;\n"
                      "CREATE TYPE mv_humor AS ENUM ('feliz', 'triste');\n"
                      "CREATE TYPE mv_par AS (a integer, b text);\n"),
                 QString());
    }

    void cleanupTestCase() { psql("DROP TYPE IF EXISTS mv_humor, mv_par;"); }

    void comoPsql_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("literales");
        QTest::addColumn<QString>("zona");
        QTest::addColumn<QString>("enPsql"); // what psql shows, from the value v
        // The fixed seed repeats the same values on each run. The rows share the generator, so
        // adding a row that draws from it changes the values of the rows after it.
        QRandomGenerator azar(20261216);
        auto fila = [](const char *nombre, const QString &tipo, const QStringList &literales,
                       const QString &zona = {}, const QString &enPsql = QStringLiteral("v")) {
            QTest::newRow(nombre) << tipo << literales << zona << enPsql;
        };
        // psql shows booleans as t and f, hence the CASE on its side only.
        fila("boolean", "boolean", {"true", "false"}, {}, "CASE WHEN v THEN '1' ELSE '0' END");
        fila("smallint", "smallint", {"-32768", "32767", "0", "-1", "12345"});
        fila("integer", "integer", {"-2147483648", "2147483647", "0", "-7"});
        fila("bigint", "bigint", {"-9223372036854775808", "9223372036854775807", "0", "42"});
        fila("oid", "oid", {"0", "4294967295", "12345"});
        fila("real", "real", reales4(azar));
        fila("double precision", "double precision", reales8(azar));
        fila("numeric", "numeric", numericos(azar));
        // The cast rounds to four decimals and pads to them: 1.5 becomes 1.5000 and -0.00005
        // becomes -0.0001.
        fila("numeric(10,4)", "numeric(10,4)", {"1.5", "-0.00005", "123456.7", "0"});
        fila("text", "text", {"'hola'", "''", "'ñandú €'", "E'tab\\there'", "E'\\U0001F600 y\\nmás'"});
        fila("varchar(10)", "varchar(10)", {"'ab'", "'ñ'", "''"});
        fila("char(5)", "char(5)", {"'ab'", "'abcde'", "'ñ'", "''"});
        fila("name", "name", {"'nombre'", "'ñame'"});
        fila("\"char\"", "\"char\"", {"'a'", "'é'", "''", "'Z'"});
        fila("json", "json", {"'{\"a\": 1,  \"b\": [1, 2]}'", "'\"\\u00e9\"'", "'null'"});
        fila("jsonb", "jsonb", {"'{\"a\": 1,  \"b\": [1, {\"c\": \"ñ\"}]}'", "'\"\\u00e9\"'", "'[]'"});
        fila("xml", "xml", {"'<a>x</a>'", "'<?xml version=\"1.0\"?><b/>'", "'texto'"});
        fila("uuid", "uuid", uuids(azar));
        fila("date", "date", fechas(azar));
        fila("time", "time", horas(azar));
        fila("timestamp", "timestamp", marcas(azar, {}));
        // The list mixes whole-hour and half-hour offsets, a half-hour clock change (Lord Howe)
        // and POSIX strings. In those the sign counts west of Greenwich, so UTC+3 shows 12:00+00
        // as 09:00.
        for (const char *zona : {"UTC", "Europe/Madrid", "Asia/Kolkata", "America/St_Johns",
                                 "Australia/Lord_Howe", "Europe/Dublin", "Africa/Casablanca", "Etc/UTC",
                                 "Etc/GMT+3", "EST5EDT", "UTC+3", "<+0330>-03:30"}) {
            // The cast to timestamp turns the value into local time of the session zone and so
            // drops the offset from psql's text.
            QTest::newRow(qPrintable(QStringLiteral("timestamptz %1").arg(zona)))
                << "timestamptz" << marcas(azar, "+00") << QString(zona) << "v::timestamp";
        }
        // Printed by the server.
        fila("interval", "interval",
             {"'1 day 02:03:04'", "'-1 year 2 mons'", "'00:00:00.5'", "'1000000 hours'"});
        fila("timetz", "timetz", {"'13:45:06+02'", "'00:00:00.1-03:30'"});
        fila("inet", "inet", {"'192.168.0.1'", "'::1'", "'10.0.0.0/8'"});
        fila("money", "money", {"12.34", "-1000"});
        fila("integer[]", "integer[]", {"'{1,2,3}'", "'{{1,2},{3,4}}'", "'[0:1]={5,6}'"});
        fila("text[]", "text[]", {"'{a,\"b c\",NULL,\"\"}'"});
        fila("enum", "mv_humor", {"'feliz'", "'triste'"});
        fila("compuesto", "mv_par", {"ROW(1, 'x y')", "ROW(NULL, '')"});
        fila("registro anónimo", "record",
             {"ROW(1, 'x y', NULL, '', 'a\"b\\\\c', true, 1.5::float8)", "ROW(ROW(1, '(,)'), ARRAY[1, 2])",
              "ROW()"});
        // citext comes from an extension, which must be installed in the database before this row
        // runs.
        fila("citext", "citext", {"'Hola'"});
        fila("point", "point", {"'(1,2)'"});
        fila("bit", "bit(4)", {"B'1010'"});
        fila("int4range", "int4range", {"'[1,5)'", "'empty'"});
        fila("regclass", "regclass", {"'pg_class'"});
    }

    void comoPsql()
    {
        QFETCH(QString, tipo);
        QFETCH(QStringList, literales);
        QFETCH(QString, zona);
        QFETCH(QString, enPsql);
        QStringList filas;
        // The parentheses matter because :: binds tighter than the minus sign: -32768::smallint
        // would cast 32768 first and overflow. The two-argument arg fills both markers in one
        // pass, so a percent sign inside a literal is not taken for a marker.
        for (int i = 0; i < literales.size(); ++i)
            filas << QStringLiteral("(%1, (%2)::%3)").arg(i).arg(literales[i], tipo);
        // Ordering by n gives both queries the order of literales, which the comparison by index
        // relies on.
        const QString valores = " FROM (VALUES " + filas.join(", ") + ") AS x (n, v) ORDER BY n";

        QByteArray salida;
        QCOMPARE(psql("SELECT " + enPsql + valores, &salida, zona), QString());
        const QStringList esperadas = filasDePsql(salida);

        QStringList leidas;
        QCOMPARE(errorDe([&] {
                     // PGTZ sets the session zone at connection time, so it has to be in the
                     // environment before the engine opens and can go once it is open.
                     if (!zona.isEmpty())
                         qputenv("PGTZ", zona.toUtf8());
                     auto conexion = abrirMotorPostgres(QStringLiteral("pg_nativo"),
                                                        qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                                                        qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
                     qunsetenv("PGTZ");
                     // Selects the bare v, not enPsql: the engine has to produce forms such as 1
                     // and 0 by itself.
                     leidas = filasDelMotor(*conexion, "SELECT v" + valores);
                 }),
                 QStringLiteral("<no error>"));
        // Equal sizes must be settled first, since the loop indexes both lists with one counter.
        QCOMPARE(leidas.size(), esperadas.size());
        for (int i = 0; i < leidas.size(); ++i) {
            // Compared by hand so that the failure names the literal at fault; the first
            // difference ends the row.
            if (leidas[i] != esperadas[i])
                QFAIL(qPrintable(
                    QStringLiteral("%1: %2 instead of %3").arg(literales[i], leidas[i], esperadas[i])));
        }
    }
};

// The include below is needed because a class with Q_OBJECT defined in a .cpp file has its
// generated code compiled in the same unit.
QTEST_GUILESS_MAIN(PruebaValoresPostgres)

#include "pruebaValoresPostgres.moc"
