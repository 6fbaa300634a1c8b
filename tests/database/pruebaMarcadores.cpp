// The first parameter marker of a text, by each server's quotes and comments.
#include "marcadores.h"

#include <QtTest>

// QFETCH and addColumn pass the enum through Qt's metatype system, so it has to be declared there.
Q_DECLARE_METATYPE(DialectoSql)

class PruebaMarcadores : public QObject {
    Q_OBJECT

private slots:
    void primerMarcador_data()
    {
        QTest::addColumn<DialectoSql>("dialecto");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("marcador");  // empty: none
        // The values are streamed in the order of the addColumn calls above; the two orders have
        // to change together.
        const auto caso = [](const char *nombre, DialectoSql d, const QString &texto, const QString &marcador) {
            QTest::newRow(nombre) << d << texto << marcador;
        };
        const DialectoSql sqlite = DialectoSql::sqlite;
        const DialectoSql pg = DialectoSql::postgresql;
        const DialectoSql my = DialectoSql::mysql;

        caso("sqlite ?", sqlite, "SELECT * FROM t WHERE a = ?", "?");
        caso("sqlite ?12", sqlite, "SELECT ?12, ?", "?12");
        caso("sqlite :x", sqlite, "SELECT :x", ":x");
        caso("sqlite @x", sqlite, "SELECT @x", "@x");
        caso("sqlite $x", sqlite, "SELECT $x::y(z)", "$x");
        caso("sqlite $1", sqlite, "SELECT $1", "$1");
        // A $ or @ inside a name starts no marker, so a$b and c@d are plain identifiers.
        caso("sqlite dentro de un nombre", sqlite, "SELECT a$b, c@d FROM t", "");
        // The doubled quote in 'it''s ?' does not end the string, so its ? stays quoted.
        caso("sqlite entre comillas", sqlite, "SELECT '?', \"?\", `?`, [?], 'it''s ?'", "");
        caso("sqlite comentarios", sqlite, "-- ?\nSELECT 1 /* ? */", "");
        caso("sqlite tras las comillas", sqlite, "SELECT 'a''b', ? ", "?");

        caso("postgresql $1", pg, "SELECT $1", "$1");
        caso("postgresql ?", pg, "SELECT ?", "?");
        caso("postgresql $x no lo es", pg, "SELECT $x, a$1", "");
        caso("postgresql entre dólares", pg, "SELECT $$ ? $1 $$, $e$ ? $e$", "");
        // The search resumes after the closing $e$, so the quoted ? is passed over and $2 is
        // found.
        caso("postgresql tras dólares", pg, "SELECT $e$ ? $e$, $2", "$2");
        // The server gets E'\' ?': the backslash escapes the quote and ? is still inside. Without
        // the E, in the next case, the string ends there and ? counts.
        caso("postgresql cadena E", pg, "SELECT E'\\' ?', 1", "");
        caso("postgresql barra normal", pg, "SELECT '\\', ?", "?");
        caso("postgresql comentarios anidados", pg, "/* /* */ ? */ SELECT 1", "");

        caso("mysql barra en comillas", my, "SELECT '\\' ?', \"\\\" ?\", 1", "");
        caso("mysql almohadilla", my, "# ?\nSELECT 1", "");
        caso("mysql acento grave", my, "SELECT `?` FROM t WHERE a = ?1", "?1");
        caso("mysql @x es una variable", my, "SELECT @x, :x", "");
    }

    void primerMarcador()
    {
        QFETCH(DialectoSql, dialecto);
        QFETCH(QString, texto);
        QFETCH(QString, marcador);
        // No marker becomes the empty text the table uses for none. The :: reaches the free
        // function, which this slot's name would hide.
        QCOMPARE(::primerMarcador(texto, dialecto).value_or(QString()), marcador);
    }

    void mensaje()
    {
        QCOMPARE(mensajeSinValor(QStringLiteral("?1")), QStringLiteral("tcConsulta: No value for parameter '?1'"));
    }
};

QTEST_GUILESS_MAIN(PruebaMarcadores)
#include "pruebaMarcadores.moc"
