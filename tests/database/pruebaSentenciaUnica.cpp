/*
 * Pins down, row by row, how SQL text is checked before it may run: whether it holds a single
 * statement, whether it opens with a word that reads, and how a DBMS name is turned into the
 * dialect those checks use. The checks report refusal by throwing, so the tests turn the exception
 * into its message and compare that, with an empty string meaning acceptance. Data methods fill
 * tables of text, dialect and expected result, and Qt Test runs the matching method once per row.
 * Many texts recur under several dialects, because the same quote, backslash or comment sign moves
 * the end of the statement from server to server.
 */
#include "sentenciaUnica.h"

#include <QTest>
#include <stdexcept>

// Lets QVariant carry the enum, which addColumn<DialectoSql> and QFETCH need. It must stand
// outside any namespace and before the first use of the type in a data table.
Q_DECLARE_METATYPE(DialectoSql)

namespace {

const QString aceptada;
// comprobar() compares these texts whole, so a change of wording or accent in the thrown message
// has to be repeated here.
const QString varias =
    QStringLiteral("La consulta tiene más de una sentencia SQL; solo se admite una por consulta.");
const QString sinCerrar =
    QStringLiteral("La consulta tiene un texto entre comillas o un comentario sin cerrar.");
const QString ambigua = QStringLiteral(
    "No se puede asegurar que la consulta sea una sola sentencia: tiene un comentario dentro de "
    "otro o algo que no todos los servidores leen igual.");

// What comprobarSentenciaPermitida throws; empty when it accepts.
QString mensajeDe(const QString &texto, DialectoSql dialecto)
{
    // Only std::runtime_error counts as a refusal. Any other exception leaves the helper and is
    // not mistaken for a message.
    try {
        comprobarSentenciaPermitida(texto, dialecto);
    } catch (const std::runtime_error &e) {
        // what() gives bytes, and the expected messages hold accented letters, so they are decoded
        // as UTF-8 before comparing.
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs X_data() with X() by name, so
// renaming one without the other separates a test from its rows.
class PruebaSentenciaUnica : public QObject {
    Q_OBJECT

private slots:
    void comprobar_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<DialectoSql>("dialecto");
        QTest::addColumn<QString>("mensaje");
        const auto desconocido = DialectoSql::desconocido;
        const auto postgresql = DialectoSql::postgresql;
        const auto mysql = DialectoSql::mysql;
        const auto sqlite = DialectoSql::sqlite;
        const auto sqlServer = DialectoSql::sqlServer;
        const auto oracle = DialectoSql::oracle;
        const auto informix = DialectoSql::informix;

        // One statement, with ';' where it ends nothing.
        QTest::newRow("simple") << "SELECT nombre, doc FROM docs" << desconocido << aceptada;
        QTest::newRow("vacio") << "" << desconocido << aceptada;
        QTest::newRow("solo comentarios") << "-- nada\n/* nada */" << desconocido << aceptada;
        QTest::newRow("varias lineas") << "SELECT doc\r\nFROM docs\r\nWHERE id = 1\n" << desconocido
                                       << aceptada;
        QTest::newRow("punto y coma final") << "SELECT 1;\n" << desconocido << aceptada;
        // After the first ';' come only blanks, comments and further ';', none of which begins a
        // second statement.
        QTest::newRow("final con blancos, comentarios y mas ;")
            << "SELECT 1 ; ;\n-- fin\n/* ; */ ;\t\n" << desconocido << aceptada;
        QTest::newRow("comentario delante") << "-- documentos\nSELECT 1" << desconocido << aceptada;
        QTest::newRow("; en literal") << "SELECT 'a;b' FROM t" << desconocido << aceptada;
        // The doubled quote stays inside the literal, which therefore runs from 'it to x' and
        // covers the ';'.
        QTest::newRow("; tras comilla doblada") << "SELECT 'it''s; x' FROM t" << desconocido
                                                << aceptada;
        QTest::newRow("; en identificador") << "SELECT \"a;b\" FROM t" << desconocido << aceptada;
        QTest::newRow("; en comentario de linea") << "SELECT 1 -- a;b\nFROM t" << desconocido
                                                  << aceptada;
        QTest::newRow("; en comentario de bloque") << "SELECT 1 /* a;b */ FROM t" << desconocido
                                                   << aceptada;
        // The text holds 'C:\temp;x' and 'a\\'. Whether or not backslash escapes, both literals
        // close at the same quote: two backslashes are either one escaped pair or two plain
        // characters. That agreement is why an unknown server can accept it.
        QTest::newRow("barra que no toca comillas") << "SELECT 'C:\\temp;x', 'a\\\\' FROM t"
                                                    << desconocido << aceptada;
        QTest::newRow("; en acento grave") << "SELECT `a;b` FROM t" << mysql << aceptada;
        QTest::newRow("; en acento grave, sqlite") << "SELECT `a;b` FROM t" << sqlite << aceptada;
        QTest::newRow("; en almohadilla") << "SELECT 1 # a;b\nFROM t" << mysql << aceptada;
        // Here backslash is an ordinary character, so the literals are 'a\' and ';DELETE FROM
        // t;--' and no ';' is left outside. The same text is refused further down for dialects
        // where \' may be an escaped quote.
        QTest::newRow("barra ante comilla, sql server") << "SELECT 'a\\' , ';DELETE FROM t;--'"
                                                        << sqlServer << aceptada;
        // This check accepts the executable comment because its content adds no ';'. The
        // permission check refuses such comments by itself, as comentarioEjecutable() shows.
        QTest::newRow("comentario ejecutable") << "SELECT 1 /*!40101 + 1 */ FROM t" << mysql
                                               << aceptada;
        QTest::newRow("; en dolares") << "SELECT $$a;b$$" << postgresql << aceptada;
        // A dollar quote closes only at its own tag, so the inner $$ is content and both ';' stay
        // inside $f$...$f$.
        QTest::newRow("; en dolares con etiqueta") << "SELECT $f$a;$$;b$f$" << postgresql << aceptada;
        QTest::newRow("; en cadena E") << "SELECT E'a\\';b'" << postgresql << aceptada;
        // The literal on the second line continues the E string, so \' is still an escaped quote
        // there and the ';' after it is text.
        QTest::newRow("; en cadena E que sigue") << "SELECT E'a'\n'\\';b' AS c" << postgresql << aceptada;
        // A dollar sign may continue a PostgreSQL name, so a$$b$$ is one identifier and opens no
        // quote. In the next row, $1 is a parameter because a tag cannot start with a digit.
        QTest::newRow("$ dentro de un nombre") << "SELECT a$$b$$ FROM t" << postgresql << aceptada;
        QTest::newRow("parametro y dolares") << "SELECT $1, $$x$$" << postgresql << aceptada;
        // In SQL Server ]] is an escaped bracket, so the name ends at the last ]. SQLite has no
        // such doubling, which the row with [a]] relies on.
        QTest::newRow("; en corchetes") << "SELECT [a;b]]c] FROM t" << sqlServer << aceptada;
        QTest::newRow("; en corchetes, sqlite") << "SELECT [a;b] FROM t" << sqlite << aceptada;
        // The q literal opened with [ ends only at ]', so the lone quote before b is content.
        QTest::newRow("; en comillas q") << "SELECT q'[a;'b]' FROM dual" << oracle << aceptada;
        QTest::newRow("; en llaves") << "SELECT 1 { a;b } FROM t" << informix << aceptada;

        // More than one statement.
        QTest::newRow("dos sentencias") << "SELECT 1; DELETE FROM t" << desconocido << varias;
        QTest::newRow("tras salto de linea") << "SELECT 1;\nDELETE FROM t" << desconocido << varias;
        QTest::newRow("tras comentario de bloque") << "SELECT 1; /* fin */ DELETE FROM t"
                                                   << desconocido << varias;
        QTest::newRow("tras comentario de linea") << "SELECT 1; -- fin\nDELETE FROM t" << desconocido
                                                  << varias;
        QTest::newRow("commit entre sentencias")
            << "SELECT 1; COMMIT; BEGIN READ WRITE; DELETE FROM docs; COMMIT" << postgresql << varias;
        // An empty statement before the ';' still counts as ended, so whatever follows is a second
        // one.
        QTest::newRow("punto y coma delante") << "; DELETE FROM t" << desconocido << varias;
        // What follows the ';' need not be a word: a bare literal is enough to count as another
        // statement.
        QTest::newRow("literal tras el final") << "SELECT 1; 'x'" << desconocido << varias;
        QTest::newRow("entre mismas comillas") << "SELECT 'a';'b'" << desconocido << varias;
        QTest::newRow("dolares fuera de postgresql") << "SELECT $$a;b$$" << mysql << varias;
        QTest::newRow("dolares, servidor desconocido") << "SELECT $$a;b$$" << desconocido << varias;
        // Without E strings the literal ends at 'a\', leaving ;b outside and then an unclosed
        // quote. The expected message is the one for several statements, not the one for unclosed
        // text.
        QTest::newRow("cadena E en otro servidor") << "SELECT E'a\\';b'" << sqlite << varias;
        // With backslash escapes this is one literal; without them it closes after the backslash
        // and ;b is outside. One possible reading with two statements is enough to refuse.
        QTest::newRow("barra ante comilla, mysql sin escapes") << "SELECT 'a\\';b' FROM t" << mysql
                                                               << varias;
        QTest::newRow("barra ante comilla, servidor desconocido")
            << "SELECT 'a\\' , ';DELETE FROM t;--'" << desconocido << varias;
        // With escapes the first literal is 'a\' , ' and the DELETE lies outside it. The
        // PostgreSQL row below expects the same, since a server setting can make its plain strings
        // escape too.
        QTest::newRow("barra ante comilla, mysql lee otra sentencia")
            << "SELECT 'a\\' , ';DELETE FROM t;--'" << mysql << varias;
        QTest::newRow("barra ante comilla, postgresql sin cadenas estandar")
            << "SELECT 'a\\' , ';DELETE FROM t;--'" << postgresql << varias;
        QTest::newRow("barra en comillas dobles, mysql")
            << "SELECT \"a\\\" , \";DELETE FROM t;--\"" << mysql << varias;
        // MySQL needs a blank or control character after -- to start a comment, so here the dashes
        // are operators and the ';' ends the statement.
        QTest::newRow("guiones sin blanco, mysql") << "SELECT 1 --;DELETE FROM t" << mysql << varias;
        QTest::newRow("almohadilla fuera de mysql") << "SELECT 1 # x;DELETE FROM t" << postgresql
                                                    << varias;
        QTest::newRow("comentario ejecutable con ;") << "SELECT 1 /*! ; DELETE FROM t */" << mysql
                                                     << varias;
        QTest::newRow("comentario ejecutable mariadb") << "SELECT 1 /*M!100000 ; DELETE FROM t */"
                                                       << mysql << varias;
        QTest::newRow("comentario ejecutable tras el final") << "SELECT 1; /*! DELETE FROM t */"
                                                             << mysql << varias;
        QTest::newRow("acento grave fuera de mysql") << "SELECT `a;DELETE FROM t`" << postgresql
                                                     << varias;
        // The name closes at the first ], so the second ] and the ';' are outside it and DELETE
        // starts another statement.
        QTest::newRow("corchetes sin doblar, sqlite") << "SELECT [a]];DELETE FROM t;--]" << sqlite
                                                      << varias;
        QTest::newRow("corchetes, servidor desconocido") << "SELECT [a;b] FROM t" << desconocido
                                                         << varias;
        // Read as a q literal, '[ ' ]' closes before the ';' and DELETE is live. Read as plain
        // quotes, the ';' would fall inside the second literal, so the q prefix decides the
        // result.
        QTest::newRow("comillas q, oracle") << "SELECT q'[ ' ]' ; DELETE FROM t --'" << oracle
                                            << varias;
        QTest::newRow("comillas q, servidor desconocido") << "SELECT q'[ ' ]' ; DELETE FROM t --'"
                                                          << desconocido << varias;
        // The braces are comments that each contain a quote. Taking those quotes as a literal
        // instead would swallow the DELETE between them.
        QTest::newRow("llaves, informix") << "SELECT 1 { ' } ; DELETE FROM t; { ' }" << informix
                                          << varias;
        // PostgreSQL carries an E'' string on into the next literal across a line break, so
        // its backslashes escape there too.
        QTest::newRow("cadena E que sigue en la linea siguiente")
            << "SELECT E'x'\n'\\' ' AS a, '\\' AS b; COMMIT; BEGIN READ WRITE; DELETE FROM t; COMMIT; --'"
            << postgresql << varias;
        // $a$x$a$ closes and $b$'$b$ opens at once, so the quote is content. Pairing the dollars
        // wrongly would let that quote open a literal covering the DELETE.
        QTest::newRow("dolares tras una cadena") << "SELECT $a$x$a$$b$'$b$ ; DELETE FROM t; --'"
                                                 << postgresql << varias;

        // Where the statement ends cannot be told.
        QTest::newRow("literal sin cerrar") << "SELECT 'abc" << desconocido << sinCerrar;
        QTest::newRow("identificador sin cerrar") << "SELECT \"abc" << desconocido << sinCerrar;
        QTest::newRow("comentario sin cerrar") << "SELECT 1 /* abc" << desconocido << sinCerrar;
        QTest::newRow("dolares sin cerrar") << "SELECT $a$ x $b$" << postgresql << sinCerrar;
        // If \' is an escaped quote, the literal never closes; if not, this is one statement. The
        // failing reading wins.
        QTest::newRow("barra al final, mysql") << "SELECT 'C:\\dir\\' FROM t" << mysql << sinCerrar;
        QTest::newRow("corchete sin cerrar") << "SELECT [a FROM t" << sqlServer << sinCerrar;
        QTest::newRow("comentario anidado")
            << "SELECT 1 /* a /* b */ ; DELETE FROM t */" << postgresql << ambigua;
        QTest::newRow("comentario anidado, servidor desconocido")
            << "SELECT 1 /* a /* b */ c */" << desconocido << ambigua;
        // Built in pieces because a char literal with an embedded null would be cut there when
        // converted to QString.
        QTest::newRow("caracter nulo") << QStringLiteral("SELECT 1") + QChar(0) + "; DELETE FROM t"
                                       << desconocido << ambigua;
        // If a lone carriage return ends the comment, the ';' is live; if only a line feed does,
        // it is still commented out.
        QTest::newRow("retorno de carro en comentario") << "SELECT 1 -- x\r; DELETE FROM t"
                                                        << desconocido << ambigua;
        QTest::newRow("dolares tras un numero") << "SELECT 1$$x$$" << postgresql << ambigua;
        // If the string continues across the comment, \' is escaped and DELETE is text. If it does
        // not, '\' is a whole literal and DELETE is live.
        QTest::newRow("cadena E que sigue tras un comentario") << "SELECT E'x' -- c\n'\\' ; DELETE FROM t; --'"
                                                            << postgresql << ambigua;
        // The e could belong to the number as an exponent or be the prefix of an E string.
        QTest::newRow("cadena E tras un numero") << "SELECT 1e'x'" << postgresql << ambigua;
    }

    void comprobar()
    {
        // QFETCH looks columns up by name, so these variables must be called exactly as in
        // comprobar_data().
        QFETCH(QString, texto);
        QFETCH(DialectoSql, dialecto);
        QFETCH(QString, mensaje);
        QString obtenido;
        try {
            // Called directly and not through mensajeDe(), which runs the permission check: these
            // rows judge only the number of statements, whatever word they begin with.
            comprobarSentenciaUnica(texto, dialecto);
        } catch (const std::runtime_error &e) {
            obtenido = QString::fromUtf8(e.what());
        }
        QCOMPARE(obtenido, mensaje);
    }

    // What may run is named: the first word (comments, blanks and parentheses aside, read as
    // the dialect reads them) must name a read.
    void permitida_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<DialectoSql>("dialecto");
        QTest::addColumn<QString>("palabra");  // the word the message names; empty: accepted
        const auto desconocido = DialectoSql::desconocido;
        const auto postgresql = DialectoSql::postgresql;
        const auto mysql = DialectoSql::mysql;
        const auto sqlite = DialectoSql::sqlite;
        const auto oracle = DialectoSql::oracle;

        // Lower case is accepted, and refused words are named in capitals, as the (delete from
        // docs) row expects.
        QTest::newRow("SELECT") << "select 1" << desconocido << "";
        QTest::newRow("WITH") << "WITH x AS (SELECT 1) SELECT * FROM x" << postgresql << "";
        QTest::newRow("VALUES entre parentesis") << "((VALUES (1)))" << mysql << "";
        QTest::newRow("TABLE") << "TABLE docs" << postgresql << "";
        QTest::newRow("SHOW") << "SHOW TABLES" << mysql << "";
        QTest::newRow("DESC") << "desc docs" << mysql << "";
        QTest::newRow("EXPLAIN") << "EXPLAIN SELECT 1" << postgresql << "";
        QTest::newRow("PRAGMA en sqlite") << "PRAGMA table_info(docs)" << sqlite << "";
        QTest::newRow("tras comentarios") << "-- a\n/* b */ # c\nSELECT 1" << mysql << "";
        QTest::newRow("vacio") << "  -- nada" << desconocido << "";
        QTest::newRow("DELETE") << "DELETE FROM docs" << desconocido << "DELETE";
        QTest::newRow("entre parentesis") << "(delete from docs)" << postgresql << "DELETE";
        // SELECT appears only inside comments, so the first real word is DROP.
        QTest::newRow("tras comentarios que esconden") << "/* SELECT */ -- SELECT\nDROP TABLE docs"
                                                       << sqlite << "DROP";
        QTest::newRow("PRAGMA fuera de sqlite") << "PRAGMA x" << desconocido << "PRAGMA";
        QTest::newRow("SHOW en sqlite") << "SHOW x" << sqlite << "SHOW";
        QTest::newRow("SHOW en oracle") << "SHOW x" << oracle << "SHOW";
        // The trailing SELECT does not help: the text is judged by its first word, SET.
        QTest::newRow("SET STATEMENT") << "SET STATEMENT tx_read_only=0 FOR SELECT 1" << mysql << "SET";
        QTest::newRow("CHECK") << "CHECK TABLE m" << mysql << "CHECK";
        QTest::newRow("ANALYZE") << "ANALYZE SELECT 1" << mysql << "ANALYZE";
        // Plain EXPLAIN is accepted, but ANALYZE makes the server execute the statement it
        // explains. The message therefore names both words, and the parenthesised ANALYSE spelling
        // below is reported in the same form.
        QTest::newRow("EXPLAIN ANALYZE") << "EXPLAIN ANALYZE DELETE FROM t" << postgresql
                                         << "EXPLAIN ANALYZE";
        QTest::newRow("EXPLAIN (ANALYSE)") << "EXPLAIN (ANALYSE) DELETE FROM t" << postgresql
                                           << "EXPLAIN ANALYZE";
        QTest::newRow("DESCRIBE ANALYZE") << "DESCRIBE ANALYZE DELETE FROM t" << mysql
                                          << "DESCRIBE ANALYZE";
        // MariaDB takes any control character after "--" as a comment's start.
        QTest::newRow("-- y control") << QStringLiteral("--\x01\nCHECK TABLE m") << mysql << "CHECK";
        QTest::newRow("-- y DEL") << QStringLiteral("--\x7f\nCHECK TABLE m") << mysql << "CHECK";
        // With no blank after it, -- is not a comment in MySQL, so the first thing found is a
        // minus sign and not the SELECT on the next line.
        QTest::newRow("-- pegado en mysql") << "--1\nSELECT 1" << mysql << "-";
        QTest::newRow("comilla delante") << "'x'" << desconocido << "'";
        // A quoted SELECT is a name, not the keyword, so the message gives the quote character
        // itself.
        QTest::newRow("nombre entre comillas") << "\"SELECT\" FROM t" << postgresql << "\"";
    }

    void permitida()
    {
        QFETCH(QString, texto);
        QFETCH(DialectoSql, dialecto);
        QFETCH(QString, palabra);
        const QString mensaje = mensajeDe(texto, dialecto);
        // An empty word stands for acceptance and needs an empty message. Otherwise only the start
        // of the message is checked, so its ending may change without breaking these rows.
        if (palabra.isEmpty())
            QCOMPARE(mensaje, QString());
        else
            QVERIFY2(mensaje.startsWith("La consulta empieza por " + palabra + ", que no es una lectura"),
                     qPrintable(mensaje));
    }

    // An executable comment, whose text the server runs or skips by its version, is never
    // read: not on MariaDB/MySQL, not where the server is not known.
    void comentarioEjecutable_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<DialectoSql>("dialecto");
        // If the server runs the comment the first word is SELECT; if it skips it, the first word
        // is CHECK. The refusal avoids having to choose.
        QTest::newRow("saltado") << "/*!50700 SELECT */ CHECK TABLE m" << DialectoSql::mysql;
        QTest::newRow("vacio") << "/*!*/CHECK TABLE m" << DialectoSql::mysql;
        QTest::newRow("con version") << "/*!50100 */CHECK TABLE m" << DialectoSql::mysql;
        QTest::newRow("de MariaDB") << "/*M!100100 SELECT */ 1" << DialectoSql::mysql;
        // The first word is plainly SELECT here, yet the executable comment is still refused: its
        // position does not matter.
        QTest::newRow("tras SELECT") << "SELECT 1 /*! FROM t */" << DialectoSql::mysql;
        QTest::newRow("servidor desconocido") << "SELECT 1 /*! FROM t */" << DialectoSql::desconocido;
    }

    void comentarioEjecutable()
    {
        QFETCH(QString, texto);
        QFETCH(DialectoSql, dialecto);
        // PostgreSQL may still refuse some of these texts for another reason, such as CHECK being
        // the first word, so the last comparison looks only for the absence of this message.
        QVERIFY2(mensajeDe(texto, dialecto).startsWith("La consulta tiene un comentario ejecutable"),
                 qPrintable(mensajeDe(texto, dialecto)));
        // A plain comment of the same text is one on PostgreSQL.
        QCOMPARE(mensajeDe(texto, DialectoSql::postgresql).contains("comentario ejecutable"), false);
    }

    void dialecto_data()
    {
        QTest::addColumn<QString>("nombreDbms");
        QTest::addColumn<DialectoSql>("dialecto");
        // MariaDB and MySQL share one dialect, so rules for either apply to both.
        QTest::newRow("MariaDB") << "MariaDB" << DialectoSql::mysql;
        QTest::newRow("MySQL") << "MySQL" << DialectoSql::mysql;
        QTest::newRow("PostgreSQL") << "PostgreSQL" << DialectoSql::postgresql;
        QTest::newRow("SQLite") << "SQLite" << DialectoSql::sqlite;
        QTest::newRow("SQL Server") << "Microsoft SQL Server" << DialectoSql::sqlServer;
        QTest::newRow("Oracle") << "Oracle" << DialectoSql::oracle;
        QTest::newRow("Informix") << "IBM Informix Dynamic Server" << DialectoSql::informix;
        // An unlisted or empty name gives desconocido instead of an error, and the checks then
        // refuse text that servers could read differently, as in the rows for an unknown server
        // above.
        QTest::newRow("otro") << "Firebird" << DialectoSql::desconocido;
        QTest::newRow("vacio") << "" << DialectoSql::desconocido;
    }

    void dialecto()
    {
        QFETCH(QString, nombreDbms);
        QFETCH(DialectoSql, dialecto);
        QCOMPARE(dialectoDeDbms(nombreDbms), dialecto);
    }
};

// Supplies a main() without a GUI application, so no display is needed. The moc include that
// follows is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(PruebaSentenciaUnica)
#include "pruebaSentenciaUnica.moc"
