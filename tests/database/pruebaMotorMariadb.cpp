// MariaDB's own engine on its own: the server the environment names, data sources in an
// odbc.ini of the test's own, the mariadb client to prepare and change the data.

#include "comun/entornoOdbcPruebas.h"
#include "entornoPostgres.h"
#include "mariadb/motorMariadb.h"

#include <QtTest>

namespace {

QString mariadb(const QString &sql)
{
    QString error;
    return ejecutarEnMariadb(sql, error) ? QString() : error;
}

} // namespace

class PruebaMotorMariadb : public QObject {
    Q_OBJECT

    std::unique_ptr<ConexionMotor> conexion_;

    static std::unique_ptr<ConexionMotor> abrir(const QString &dsn = QStringLiteral("my_nativo"))
    {
        return abrirMotorMariadb(dsn, usuarioServidor(Base::mariadb), contrasenaServidor(Base::mariadb));
    }

    QString unico(ConexionMotor &conexion, const QString &sentencia)
    {
        QStringList filas;
        const QString error = errorDe([&] { filas = filasDelMotor(conexion, sentencia); });
        if (error != QLatin1String("<no error>"))
            return error;
        return filas.size() == 1 ? filas.front() : filas.join(QLatin1Char('\n')) + QStringLiteral(" (rows)");
    }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR((Motor{Base::mariadb, false}));
        const QByteArray seccion = "Driver=MariaDB\nServer=127.0.0.1\nPort=" + qgetenv("TOLVENIR_MY_PUERTO")
                                   + "\nDatabase=" + qgetenv("TOLVENIR_MY_BASE") + "\n";
        escribirFicherosOdbc(driversOdbc(),
                             "[my_nativo]\n" + seccion + "\n[my_dueno]\n" + seccion + "UID="
                                 + usuarioServidor(Base::mariadb).toUtf8() + "\nPWD="
                                 + contrasenaServidor(Base::mariadb).toUtf8() + "\n\n[my_tls]\n" + seccion
                                 + "FORCETLS=1\nSSLVERIFY=1\n\n[my_forcetls]\n" + seccion + "FORCETLS=1\n\n[my_sslmode]\n"
                                 + seccion + "SSLMODE=REQUIRED\n\n[my_verify_ca]\n" + seccion
                                 + "SSLMODE=VERIFY_CA\n\n[my_verify_identity]\n" + seccion
                                 + "SSLMODE=VERIFY_IDENTITY\n");
        QCOMPARE(mariadb("DROP TABLE IF EXISTS mm_filas;\n"
                         "CREATE TABLE mm_filas (id integer PRIMARY KEY, nombre varchar(20));\n"
                         "INSERT INTO mm_filas SELECT seq, concat('fila ', seq) FROM seq_1_to_300;"),
                 QString());
        conexion_ = abrir();
    }

    void cleanupTestCase()
    {
        conexion_.reset();
        mariadb("DROP TABLE IF EXISTS mm_filas;");
    }

    void usuarioYClaveDeLaFuente()
    {
        auto dueno = abrirMotorMariadb(QStringLiteral("my_dueno"), {}, {});
        QCOMPARE(unico(*dueno, "SELECT substring_index(current_user(), '@', 1), database()"),
                 usuarioServidor(Base::mariadb) + "|" + qEnvironmentVariable("TOLVENIR_MY_BASE"));
    }

    // The driver's TLS options apply: the test server offers no TLS, so requiring it fails,
    // also where the client library would go on unencrypted (no certificate to verify).
    void tlsDeLaFuente_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("SSLVERIFY") << "my_tls";
        QTest::newRow("FORCETLS") << "my_forcetls";
        QTest::newRow("SSLMODE de MySQL") << "my_sslmode";
        QTest::newRow("SSLMODE=VERIFY_CA") << "my_verify_ca";
        QTest::newRow("SSLMODE=VERIFY_IDENTITY") << "my_verify_identity";
    }

    void tlsDeLaFuente()
    {
        QFETCH(QString, dsn);
        const QString error = errorDe([&] { abrir(dsn); });
        QVERIFY2(error.contains(QLatin1String("SSL"), Qt::CaseInsensitive)
                     || error.contains(QLatin1String("TLS"), Qt::CaseInsensitive),
                 qPrintable(error));
    }

    // The session is read-only, each query inside a read-only transaction of repeatable read,
    // and no text of several statements reaches the server.
    void sesionDeSoloLectura()
    {
        QCOMPARE(unico(*conexion_, "SELECT @@session.tx_read_only, @@in_transaction, @@session.tx_isolation, "
                                   "@@character_set_client"),
                 QStringLiteral("1|1|REPEATABLE-READ|utf8mb4"));
        QVERIFY(unico(*conexion_, "SELECT 1; SELECT 2").contains(QStringLiteral("más de una sentencia")));
        QVERIFY(unico(*conexion_, "SELECT 1 /*!; SELECT 2 */").contains(QStringLiteral("más de una sentencia")));
        // Refused before the server sees them: no named read.
        for (const char *noLectura : {"DELETE FROM mm_filas RETURNING id", "LOCK TABLES mm_filas READ",
                                      "DO GET_LOCK('x', 0)"})
            QVERIFY2(unico(*conexion_, noLectura).contains(QLatin1String("que no es una lectura")), noLectura);
        // Refused before they run: no result set.
        for (const char *sinFilas : {"SELECT id FROM mm_filas LIMIT 1 INTO @x", "SELECT 1 INTO @y"})
            QVERIFY2(unico(*conexion_, sinFilas) == QStringLiteral("Error creating cursor handle"), sinFilas);
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mm_filas"), QStringLiteral("300"));
    }

    // One statement at a time sends rows: the other one stops, and runs again when read.
    void dosCursoresALaVez()
    {
        auto a = conexion_->abrirCursor("SELECT id FROM mm_filas ORDER BY id");
        QCOMPARE(a->leerFila(3)->valores.at(0), QStringLiteral("4"));
        auto b = conexion_->abrirCursor("SELECT id FROM mm_filas ORDER BY id DESC");
        QCOMPARE(b->leerFila(0)->valores.at(0), QStringLiteral("300"));
        QCOMPARE(a->leerTexto(3, 0), std::optional<QString>(QStringLiteral("4")));
        QCOMPARE(a->leerFila(4)->valores.at(0), QStringLiteral("5"));
        QCOMPARE(b->leerFila(1)->valores.at(0), QStringLiteral("299"));
        QCOMPARE(a->leerFila(150)->valores.at(0), QStringLiteral("151"));
        b.reset();
        QCOMPARE(a->leerFila(151)->valores.at(0), QStringLiteral("152"));
        QVERIFY(!a->leerFila(300));
        QCOMPARE(a->total(), std::optional<qint64>(300));
    }

    // A statement run again sees what it saw; renovarLectura shows what others committed.
    void mismaInstantanea()
    {
        auto cursor = conexion_->abrirCursor("SELECT count(*) FROM mm_filas");
        QCOMPARE(cursor->leerFila(0)->valores.at(0), QStringLiteral("300"));
        QCOMPARE(mariadb("INSERT INTO mm_filas VALUES (301, 'fila 301');"), QString());
        QVERIFY(errorDe([&] { conexion_->abrirCursor("SELECT * FROM mm_no_existe"); }).contains("mm_no_existe"));
        cursor->reejecutar();
        QCOMPARE(cursor->leerFila(0)->valores.at(0), QStringLiteral("300"));
        cursor.reset();
        conexion_->renovarLectura();
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mm_filas"), QStringLiteral("301"));
        QCOMPARE(mariadb("DELETE FROM mm_filas WHERE id = 301;"), QString());
        conexion_->terminarLectura();
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mm_filas"), QStringLiteral("300"));
    }

    // A result left half-read is stopped on the server, not read to its end: this one would
    // take hours. The connection reads on.
    void resultadoAbandonado()
    {
        const QString marca = QStringLiteral("seq_1_to_900000000001");
        auto cursor = conexion_->abrirCursor("SELECT seq FROM " + marca);
        QCOMPARE(cursor->leerFila(1000)->valores.at(0), QStringLiteral("1001"));
        cursor->cerrarCursor();
        QCOMPARE(consultasEnCurso(Base::mariadb, marca), QByteArray("0"));
        QCOMPARE(cursor->leerFila(2)->valores.at(0), QStringLiteral("3"));
        cursor.reset();
        QCOMPARE(consultasEnCurso(Base::mariadb, marca), QByteArray("0"));
        QCOMPARE(unico(*conexion_, "SELECT count(*) FROM mm_filas"), QStringLiteral("300"));
    }
};

QTEST_GUILESS_MAIN(PruebaMotorMariadb)

#include "pruebaMotorMariadb.moc"
