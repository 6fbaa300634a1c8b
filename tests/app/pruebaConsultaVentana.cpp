// The window's connection test, query run, result grid and navigator, on the real window over
// SQLite and (when the environment names a server) PostgreSQL through their ODBC drivers.
#include "DialogosFalsos.h"
#include "NavegadorDatos.h"
#include "CajaConsulta.h"
#include "CajaTextoGrande.h"
#include "UnidadMenuPrincipal.h"
#include "modeloResultado.h"
#include "odbc/odbc.h"
#include "opcionesExtraccion.h"
#include "rutasPrograma.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaEnum>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include "comun/casosErrores.h"
#include "comun/motoresPrueba.h"

#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

const QString dsnSqlite = QStringLiteral("ventana_sqlite");
const QString dsnMariadb = QStringLiteral("ventana_my");
const QString nombreBd = QStringLiteral("pruebas");

bool hayPostgres()
{
    return qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO");
}

QString dsnPostgres()
{
    const QString dsn = qEnvironmentVariable("TOLVENIR_PG_DSN");
    return dsn.isEmpty() ? QStringLiteral("tolvenir_pg") : dsn;
}

QString usuarioPostgres()
{
    return qEnvironmentVariable("TOLVENIR_PG_USUARIO");
}

QString contrasenaPostgres()
{
    return qEnvironmentVariable("TOLVENIR_PG_CONTRASENA");
}

// Skips a PostgreSQL row without a server, unless TOLVENIR_EXIGIR_PG=1 makes that a failure.
#define EXIGIR_MOTOR(postgres)                                                              \
    do {                                                                                    \
        if ((postgres) && !hayPostgres()) {                                                 \
            if (qEnvironmentVariable("TOLVENIR_EXIGIR_PG") == QLatin1String("1"))           \
                QFAIL("PostgreSQL required (TOLVENIR_EXIGIR_PG=1) but TOLVENIR_PG_* unset"); \
            QSKIP("no PostgreSQL server in this environment");                              \
        }                                                                                   \
    } while (false)

void escribirTexto(const QString &ruta, const QString &texto)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) != texto.toUtf8().size())
        qFatal("cannot write %s", qPrintable(ruta));
}

// The same tables in both engines: three documents, one of them null, 250 small documents
// (for reads made slow on purpose) and 250 numbers.
QStringList sentenciasDatos(bool postgres, bool mariadb = false)
{
    const QString binario = postgres ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    const auto bytes = [postgres](const char *hex) {
        return postgres ? QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex))
                        : QStringLiteral("x'%1'").arg(QLatin1String(hex));
    };
    return {
        QStringLiteral("DROP TABLE IF EXISTS ventana_docs"),
        QStringLiteral("CREATE TABLE ventana_docs (id INTEGER, nombre VARCHAR(40), contenido %1)")
            .arg(binario),
        QStringLiteral("INSERT INTO ventana_docs VALUES (1, 'uno.txt', %1), (2, 'dos.txt', NULL), "
                       "(3, 'tres.bin', %2)")
            .arg(bytes("486f6c61"), bytes("00")),
        QStringLiteral("DROP TABLE IF EXISTS ventana_lento"),
        QStringLiteral("CREATE TABLE ventana_lento (i INTEGER, nombre VARCHAR(40), contenido %1)")
            .arg(binario),
        // 1 KiB each: PostgreSQL sends the rows before a slow one only once they fill its buffer.
        postgres ? QStringLiteral("INSERT INTO ventana_lento SELECT n, 'd' || n || '.txt', "
                                  "decode(repeat('78', 1024), 'hex') FROM generate_series(1, 250) AS n")
                 : QStringLiteral("INSERT INTO ventana_lento SELECT n, %1, %2 FROM (WITH RECURSIVE "
                                  "r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 250) "
                                  "SELECT n FROM r) AS t")
                       .arg(mariadb ? QStringLiteral("CONCAT('d', n, '.txt')")
                                    : QStringLiteral("'d' || n || '.txt'"),
                            mariadb ? QStringLiteral("REPEAT('x', 1024)")
                                    : QStringLiteral("CAST(replace(hex(zeroblob(1024)), '00', 'x') AS BLOB)")),
        QStringLiteral("DROP TABLE IF EXISTS ventana_numeros"),
        QStringLiteral("CREATE TABLE ventana_numeros (i INTEGER)"),
        postgres ? QStringLiteral("INSERT INTO ventana_numeros SELECT generate_series(1, 250)")
                 : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 250) INSERT INTO ventana_numeros SELECT i FROM n"),
    };
}

// The fake boxes, also keeping the user name the login dialog would have started with, and
// taking an error box whose text is the driver's own by a part of it.
class DialogosConsulta : public DialogosFalsos {
public:
    QStringList usuariosIniciales;
    std::optional<QString> errorQueContiene;

    std::optional<std::pair<QString, QString>> login(const QString &nombre,
                                                     const QString &usuarioInicial) override
    {
        usuariosIniciales << usuarioInicial;
        return DialogosFalsos::login(nombre, usuarioInicial);
    }

    void error(const QString &texto) override
    {
        if (errorQueContiene && texto.contains(*errorQueContiene)) {
            errorQueContiene.reset();
            mostrados << QStringLiteral("error: ") + texto;
            return;
        }
        DialogosFalsos::error(texto);
    }
};

} // namespace

class PruebaConsultaVentana : public QObject {
    Q_OBJECT

private:
    QTemporaryDir carpetaOdbc;
    std::unique_ptr<QTemporaryDir> carpeta;
    std::shared_ptr<DialogosConsulta> falsos;
    std::unique_ptr<TformMenuPrincipal> v;

    // The connection page filled for one engine, the password box too.
    void rellenarConexion(Base base)
    {
        if (base != Base::mariadb)
            return rellenarConexion(base == Base::postgres);
        v->txtUsuario->setText(usuarioServidor(base));
        v->txtContrasena->setText(contrasenaServidor(base));
        v->txtODBC->setText(dsnMariadb);
        v->txtBD->setText(nombreBd);
        v->txtBlobSize->setText(QStringLiteral("0"));
    }

    void rellenarConexion(bool postgres)
    {
        v->txtUsuario->setText(postgres ? usuarioPostgres() : QString());
        v->txtContrasena->setText(postgres ? contrasenaPostgres() : QString());
        v->txtODBC->setText(postgres ? dsnPostgres() : dsnSqlite);
        v->txtBD->setText(nombreBd);
        v->txtBlobSize->setText(QStringLiteral("0"));
    }

    void ejecutar(const QString &sql)
    {
        v->txtSQL->ponerTexto(sql);
        QTest::mouseClick(v->bEjecutarSQL, Qt::LeftButton);
    }

    ModeloResultado *modelo() const { return v->tcConsulta.modelo(); }

    QString celda(int fila, int columna) const
    {
        return modelo()->index(fila, columna).data().toString();
    }

    void verificarRejillaVacia()
    {
        QVERIFY(!v->tcConsulta.active());
        QCOMPARE(v->tabla->model(), static_cast<QAbstractItemModel *>(modelo()));
        QCOMPARE(modelo()->rowCount(), 0);
        QCOMPARE(modelo()->columnCount(), 0);
        for (int b = NavegadorDatos::Primero; b <= NavegadorDatos::Refrescar; ++b)
            QVERIFY(!v->DBNavigator1->boton(NavegadorDatos::Boton(b))->isEnabled());
    }

    // A second and a half into the read that follows: notes whether the wait pointer shows,
    // then cancels by Escape on destino, or by closing the window (which must not close yet).
    // Escape, or a close of the window; a second one of either (segunda) comes right after,
    // while the first one's cancel is still on its way to the server.
    void cancelarEnEspera(QWidget *destino, bool cerrando, bool &espera, const QString &segunda = {})
    {
        QTimer::singleShot(1500, v.get(), [this, destino, cerrando, segunda, &espera] {
            espera = QApplication::overrideCursor()
                     && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            for (const QString &accion : {cerrando ? QStringLiteral("cerrar") : QStringLiteral("escape"), segunda}) {
                if (accion == QLatin1String("cerrar"))
                    QVERIFY(!v->close());
                else if (accion == QLatin1String("escape"))
                    QTest::keyClick(destino, Qt::Key_Escape);
            }
        });
    }

    // The grid's current row, its marked row header and the query's current record agree.
    void verificarRegistroActual(int registro)
    {
        QCOMPARE(v->tcConsulta.numeroRegistro(), qint64(registro));
        const int fila = int(registro - modelo()->primerRegistro());
        QCOMPARE(v->tabla->currentIndex().row(), fila);
        QCOMPARE(modelo()->filaActual(), fila);
        QCOMPARE(modelo()->headerData(fila, Qt::Vertical).toString(),
                 QStringLiteral("\u25B6 %1").arg(registro + 1));
        // And the grid shows it.
        QVERIFY(v->tabla->viewport()->rect().contains(v->tabla->visualRect(v->tabla->currentIndex())));
    }

    void verificarNavegador(bool primeroAnterior, bool siguienteUltimo)
    {
        const auto habilitado = [this](NavegadorDatos::Boton b) {
            return v->DBNavigator1->boton(b)->isEnabled();
        };
        QCOMPARE(habilitado(NavegadorDatos::Primero), primeroAnterior);
        QCOMPARE(habilitado(NavegadorDatos::Anterior), primeroAnterior);
        QCOMPARE(habilitado(NavegadorDatos::Siguiente), siguienteUltimo);
        QCOMPARE(habilitado(NavegadorDatos::Ultimo), siguienteUltimo);
        QVERIFY(habilitado(NavegadorDatos::Refrescar));
    }

    static void filasMotor()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(carpetaOdbc.isValid());
        const QString c = carpetaOdbc.path();
        escribirTexto(c + "/odbcinst.ini", QString::fromUtf8(driversOdbc()));
        QString ini = QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2/ventana.db\n\n").arg(dsnSqlite, c);
        if (hayPostgres()) {
            ini += QStringLiteral("[%1]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%2\n"
                                  "Database=%3\nUsername=%4\n\n")
                       .arg(dsnPostgres(), qEnvironmentVariable("TOLVENIR_PG_PUERTO"),
                            qEnvironmentVariable("TOLVENIR_PG_BASE"), usuarioPostgres());
        }
        if (hayServidor(Base::mariadb))
            ini += QStringLiteral("[%1]\n").arg(dsnMariadb) + seccionServidor(Base::mariadb) + QLatin1Char('\n');
        escribirTexto(c + "/odbc.ini", ini + QString::fromUtf8(seccionesCasosError()));
        // Before the first ODBC call: the driver manager reads these once.
        qputenv("ODBCSYSINI", QFile::encodeName(c));
        qputenv("ODBCINI", QFile::encodeName(c + "/odbc.ini"));

        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {c + "/ventana.db"});
        QVERIFY(sqlite.waitForStarted());
        sqlite.write((sentenciasDatos(false).join(QStringLiteral(";\n")) + ";\n").toUtf8());
        sqlite.closeWriteChannel();
        QVERIFY(sqlite.waitForFinished());
        QVERIFY2(sqlite.exitCode() == 0, sqlite.readAllStandardError().constData());

        if (hayPostgres()) {
            try {
                ConexionOdbc pg;
                pg.conectar(dsnPostgres(), usuarioPostgres(), contrasenaPostgres());
                for (const QString &sentencia : sentenciasDatos(true))
                    pg.ejecutar(sentencia);
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
        }
        if (hayServidor(Base::mariadb)) {
            try {
                ConexionOdbc my;
                my.conectar(dsnMariadb, usuarioServidor(Base::mariadb), contrasenaServidor(Base::mariadb));
                for (const QString &sentencia : sentenciasDatos(false, true).mid(0, 6))
                    my.ejecutar(sentencia);
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
        }
    }

    void init()
    {
        carpeta = std::make_unique<QTemporaryDir>();
        QVERIFY(carpeta->isValid());
        falsos = std::make_shared<DialogosConsulta>();
        v = std::make_unique<TformMenuPrincipal>(
            RutasPrograma::desdeEjecutable(carpeta->path() + QStringLiteral("/tolvenir")), falsos);
        v->show();
    }

    void cleanup()
    {
        v.reset();
        const QStringList fallos = falsos->fallos();
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
        QVERIFY2(!falsos->errorQueContiene, qPrintable(falsos->errorQueContiene.value_or(QString())));
    }

    void ejecutarMuestraLasFilas_data() { filasMotor(); }

    void ejecutarMuestraLasFilas()
    {
        QFETCH(bool, postgres);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(postgres);
        verificarRejillaVacia();
        ejecutar(QStringLiteral("SELECT id, nombre, contenido\nFROM ventana_docs\nORDER BY id"));
        QVERIFY(v->tcConsulta.active());
        QCOMPARE(v->tabla->model(), static_cast<QAbstractItemModel *>(modelo()));
        QCOMPARE(modelo()->rowCount(), 3);
        const QStringList titulos{QStringLiteral("id"), QStringLiteral("nombre"), QStringLiteral("contenido")};
        for (int c = 0; c < titulos.size(); ++c)
            QCOMPARE(modelo()->headerData(c, Qt::Horizontal).toString(), titulos[c]);
        const QList<QStringList> filas{
            {QStringLiteral("1"), QStringLiteral("uno.txt"), QStringLiteral("(BLOB)")},
            {QStringLiteral("2"), QStringLiteral("dos.txt"), QStringLiteral("(Blob)")},
            {QStringLiteral("3"), QStringLiteral("tres.bin"), QStringLiteral("(BLOB)")},
        };
        for (int f = 0; f < filas.size(); ++f) {
            for (int c = 0; c < titulos.size(); ++c)
                QCOMPARE(celda(f, c), filas[f][c]);
        }
        verificarRegistroActual(0);
        verificarNavegador(false, true);

        // Picking a row in the grid makes it the query's current record.
        v->tabla->setCurrentIndex(modelo()->index(2, 1));
        verificarRegistroActual(2);
        QCOMPARE(v->tcConsulta.fieldByName(QStringLiteral("nombre")).asString(), QStringLiteral("tres.bin"));
    }

    // A no-break space typed into the query box reaches the engine as one, not as a blank.
    void espacioDeNoSeparacion_data() { filasMotor(); }

    void espacioDeNoSeparacion()
    {
        QFETCH(bool, postgres);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(postgres);
        v->txtSQL->ponerTexto(QString());
        QTest::keyClicks(v->txtSQL->cajaActual(), QStringLiteral("SELECT CAST('a\u00A0b' AS varchar(10)) AS x"));
        QTest::mouseClick(v->bEjecutarSQL, Qt::LeftButton);
        QVERIFY(v->tcConsulta.active());
        QCOMPARE(celda(0, 0), QStringLiteral("a\u00A0b"));
    }

    void probarConexionVaciaLaRejilla_data() { filasMotor(); }

    void probarConexionVaciaLaRejilla()
    {
        QFETCH(bool, postgres);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(postgres);
        ejecutar(QStringLiteral("SELECT id FROM ventana_docs"));
        QCOMPARE(modelo()->rowCount(), 3);
        falsos->esperarMensaje(TipoMensaje::Information, QStringLiteral("Conexión realizada correctamente."));
        QTest::mouseClick(v->bProbarConexion, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        verificarRejillaVacia();
        QVERIFY(!v->bd.abierta());
        QVERIFY(v->bd.readOnly());
        QCOMPARE(v->bd.databaseName(), nombreBd);
    }

    void conexionFallida_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("contrasena");
        QTest::addColumn<QString>("odbc");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("conLogin");
        QTest::addColumn<QString>("error");      // exactly as the box shows it
        QTest::addColumn<QString>("errorParte"); // or a part of the driver's own text

        QTest::newRow("sin nombre BD") << false << QString() << QString() << dsnSqlite << QString()
                                       << false << QStringLiteral("bd: Database name missing.")
                                       << QString();
        QTest::newRow("sin origen de datos")
            << false << QStringLiteral("alguien") << QString() << QStringLiteral("no_existe")
            << nombreBd << false << QString() << QStringLiteral("Data source name not found");
        QTest::newRow("postgres contraseña errónea")
            << true << usuarioPostgres() << QStringLiteral("no-es-la-clave") << dsnPostgres()
            << nombreBd << false << QString() << QStringLiteral("password authentication failed");
        QTest::newRow("postgres login cancelado")
            << true << QString() << QString() << dsnPostgres() << QStringLiteral("Otra BD") << true
            << QStringLiteral("Cannot connect to database 'Otra BD'") << QString();
    }

    // A failed attempt after a run: the message box, no success message, grid and
    // connection closed.
    void conexionFallida()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, usuario);
        QFETCH(QString, contrasena);
        QFETCH(QString, odbc);
        QFETCH(QString, nombre);
        QFETCH(bool, conLogin);
        QFETCH(QString, error);
        QFETCH(QString, errorParte);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(false);
        ejecutar(QStringLiteral("SELECT id FROM ventana_docs"));
        QCOMPARE(modelo()->rowCount(), 3);

        v->txtUsuario->setText(usuario);
        v->txtContrasena->setText(contrasena);
        v->txtODBC->setText(odbc);
        v->txtBD->setText(nombre);
        if (conLogin)
            falsos->esperarLogin(nombre, std::nullopt);
        if (error.isEmpty())
            falsos->errorQueContiene = errorParte;
        else
            falsos->esperarError(error);
        QTest::mouseClick(v->bProbarConexion, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        QVERIFY2(!falsos->errorQueContiene, qPrintable(falsos->mostrados.join(QLatin1Char('\n'))));
        verificarRejillaVacia();
        QVERIFY(!v->bd.abierta());
    }

    // The "ODBC" box offers the data sources the driver manager knows, each with its driver;
    // a start typed in any letter case narrows them, Down shows them all.
    void origenesSugeridos()
    {
        QCompleter *completador = v->txtODBC->completer();
        QVERIFY(completador);
        v->tab->setCurrentWidget(v->tabConexionBD);
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        v->txtODBC->clear();
        v->txtODBC->setFocus();
        QTRY_VERIFY(v->txtODBC->hasFocus());
        const QAbstractItemModel *modelo = completador->model();
        QHash<QString, QString> origenes;
        for (int fila = 0; fila < modelo->rowCount(); ++fila)
            origenes.insert(modelo->index(fila, 0).data().toString(), modelo->index(fila, 1).data().toString());
        QCOMPARE(origenes.value(dsnSqlite), QStringLiteral("SQLite3"));
        QCOMPARE(origenes.value(QStringLiteral("sin_controlador_pg")), QStringLiteral("PostgreSQL ANSI antiguo"));
        QVERIFY(!origenes.contains(QStringLiteral("no_definido")));

        QTest::keyClick(v->txtODBC, Qt::Key_Down);
        QTRY_VERIFY(completador->popup()->isVisible());
        QCOMPARE(completador->completionCount(), modelo->rowCount());
        QTest::keyClick(completador->popup(), Qt::Key_Escape);

        QTest::keyClicks(v->txtODBC, QStringLiteral("VENTANA_S"));
        QCOMPARE(completador->completionCount(), 1);
        QCOMPARE(completador->currentCompletion(), dsnSqlite);
        QTRY_VERIFY(completador->popup()->isVisible());
        QTest::keyClick(completador->popup(), Qt::Key_Escape);
        // Typed, a name stays as typed.
        QCOMPARE(v->txtODBC->text(), QStringLiteral("VENTANA_S"));
    }

    void erroresConCausa_data() { filasCasosError(); }

    // The error box names what failed and what to do: "&Probar" for a data source, "Ext.
    // Todos" for a column.
    void erroresConCausa()
    {
        QFETCH(CasoError, caso);
        falsos->errorQueContiene = QString();
        if (caso.sql.isEmpty()) {
            v->txtUsuario->setText(QStringLiteral("alguien"));
            v->txtODBC->setText(caso.dsn);
            v->txtBD->setText(nombreBd);
            QTest::mouseClick(v->bProbarConexion, Qt::LeftButton);
        } else {
            COMPROBAR_MOTOR((Motor{caso.base, false}));
            rellenarConexion(caso.base);
            ejecutar(QString(caso.sql).replace(QStringLiteral("%DOCUMENTOS%"),
                                               QStringLiteral("SELECT nombre, contenido AS doc FROM ventana_docs")));
            QCOMPARE(falsos->fallos(), QStringList());
            v->txtNombreCampoCLOB->setText(caso.campoDocumento);
            v->txtNombreCampoDocumento->setText(caso.campoNombre);
            v->txtRuta->setText(destinoCaso(caso, carpeta->path()));
            v->opSepararDocumentos->setChecked(false);
            // A missing document column is found before the question, a file-name column at
            // the first record.
            if (caso.campoDocumento == QLatin1String("doc"))
                falsos->esperarPregunta(textoConfirmarExtraerTodos(), true);
            QTest::mouseClick(v->bExtraerTodos, Qt::LeftButton);
        }
        QCOMPARE(falsos->fallos(), QStringList());
        QVERIFY2(!falsos->errorQueContiene, "no error box");
        const QString mensaje = falsos->mostrados.last();
        const QStringList faltan = partesQueFaltan(caso, mensaje, carpetaOdbc.path());
        QVERIFY2(faltan.isEmpty(), qPrintable(mensaje + "\nfaltan: " + faltan.join(" | ")));
    }

    void dialogoDeLogin_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite: ninguno") << false;
        QTest::newRow("postgres: usuario y contraseña del diálogo") << true;
    }

    // User box empty: a server data source asks, a file database never does.
    void dialogoDeLogin()
    {
        QFETCH(bool, postgres);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(postgres);
        v->txtUsuario->clear();
        // The dialog's password wins over the box's.
        v->txtContrasena->setText(QStringLiteral("no-es-la-clave"));
        if (postgres)
            falsos->esperarLogin(nombreBd, std::pair{usuarioPostgres(), contrasenaPostgres()});
        falsos->esperarMensaje(TipoMensaje::Information, QStringLiteral("Conexión realizada correctamente."));
        QTest::mouseClick(v->bProbarConexion, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        // The dialog starts from the data source's own user name.
        QCOMPARE(falsos->usuariosIniciales, postgres ? QStringList{usuarioPostgres()} : QStringList());
    }

    void consultaFallida_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error"); // empty: the driver's own text, whatever it says
        for (const bool postgres : {false, true}) {
            const char *motor = postgres ? "postgres" : "sqlite";
            QTest::addRow("%s: parámetro", motor)
                << postgres << QStringLiteral("SELECT id FROM ventana_docs WHERE id = :param")
                << QStringLiteral("tcConsulta: No value for parameter 'param'");
            QTest::addRow("%s: DELETE", motor)
                << postgres << QStringLiteral("DELETE FROM ventana_docs") << QString();
            QTest::addRow("%s: vacía", motor) << postgres << QString() << QString();
        }
    }

    // The query fails after the connection opened: it stays open, the grid empty, the data whole.
    void consultaFallida()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, sql);
        QFETCH(QString, error);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(postgres);
        ejecutar(QStringLiteral("SELECT id FROM ventana_docs"));
        if (error.isEmpty())
            falsos->errorQueContiene = QString();
        else
            falsos->esperarError(error);
        ejecutar(sql);
        QCOMPARE(falsos->fallos(), QStringList());
        QVERIFY(!falsos->errorQueContiene);
        verificarRejillaVacia();
        QVERIFY(v->bd.abierta());

        ejecutar(QStringLiteral("SELECT count(*) FROM ventana_docs"));
        QCOMPARE(celda(0, 0), QStringLiteral("3"));
    }

    void consultaCancelada_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("cerrando");
        QTest::addColumn<QString>("segunda");  // a second Escape or close, right after the first
        QTest::newRow("sqlite") << int(Base::sqlite) << false << QString();
        QTest::newRow("postgres") << int(Base::postgres) << false << QString();
        QTest::newRow("mariadb") << int(Base::mariadb) << false << QString();
        QTest::newRow("sqlite, cerrando la ventana") << int(Base::sqlite) << true << QString();
        QTest::newRow("postgres, cerrando la ventana") << int(Base::postgres) << true << QString();
        QTest::newRow("postgres, Escape dos veces") << int(Base::postgres) << false << "escape";
        QTest::newRow("mariadb, Escape dos veces") << int(Base::mariadb) << false << "escape";
        QTest::newRow("mariadb, Escape y cerrar") << int(Base::mariadb) << false << "cerrar";
        QTest::newRow("sqlite, cerrar dos veces") << int(Base::sqlite) << true << "cerrar";
    }

    // While a long query runs the window shows the wait pointer and keeps painting; Escape,
    // or closing the window, cancels the query on the server and the run ends as a failed
    // one; closed, the window then closes. A second Escape or close while the first cancel is
    // on its way gives no second error and closes the window when asked. Two seconds later
    // the login runs nothing.
    void consultaCancelada()
    {
        QFETCH(int, base);
        QFETCH(bool, cerrando);
        QFETCH(QString, segunda);
        const Motor motor{Base(base), false};
        COMPROBAR_MOTOR(motor);
        rellenarConexion(motor.base);
        falsos->esperarError(QStringLiteral("La consulta se ha cancelado."));
        bool espera = false;
        cancelarEnEspera(v->txtSQL->cajaActual(), cerrando, espera, segunda);
        cerrando = cerrando || segunda == QLatin1String("cerrar");
        // A text of each query's own that the server's list of statements shows: a length of
        // sleep no other test program uses, since they run on the same servers at the same time.
        const QString marca = motor.base == Base::postgres ? QStringLiteral("pg_sleep(3601)")
                                                           : QStringLiteral("SLEEP(3601)");
        ejecutar(motor.base == Base::postgres ? QStringLiteral("SELECT 1 AS n FROM pg_sleep(3601)")
                 : motor.base == Base::mariadb
                     ? QStringLiteral("SELECT SLEEP(3601) AS n FROM ventana_docs")
                     : QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r "
                                      "WHERE i < 9000000000) SELECT count(*) AS n FROM r"));
        QVERIFY(espera);
        QCOMPARE(falsos->fallos(), QStringList());
        QVERIFY(!QApplication::overrideCursor());
        verificarRejillaVacia();
        if (cerrando) {
            QTRY_VERIFY(!v->isVisible());
        } else {
            QVERIFY(v->isVisible());
            ejecutar(QStringLiteral("SELECT count(*) FROM ventana_docs"));
            QCOMPARE(celda(0, 0), QStringLiteral("3"));
        }
        if (motor.base != Base::sqlite) {
            QTest::qWait(2000);
            QCOMPARE(consultasEnCurso(motor.base, marca), QByteArray("0"));
        }
    }

    // The rows of ventana_lento wait on the server for an hour each: those after fila, and
    // every row read once the moment bomba (seconds since the epoch) has passed. The hour
    // is the mark the server's list of statements shows: no other test program uses it.
    static QString consultaLenta(Base base, int fila, double bomba)
    {
        const QString f = QString::number(fila);
        const QString t = QString::number(bomba, 'f', 3);
        if (base == Base::postgres)
            return QStringLiteral("SELECT i, nombre, contenido, pg_sleep(CASE WHEN i > %1 OR "
                                  "extract(epoch FROM clock_timestamp()) > %2 THEN 3604 ELSE 0 END) "
                                  "AS z FROM ventana_lento")
                .arg(f, t);
        if (base == Base::mariadb)
            return QStringLiteral("SELECT i, nombre, contenido, SLEEP(IF(i > %1 OR "
                                  "UNIX_TIMESTAMP(SYSDATE(6)) > %2, 3604, 0)) AS z FROM ventana_lento")
                .arg(f, t);
        return QStringLiteral("SELECT i, nombre, contenido, CASE WHEN i > %1 OR "
                              "(julianday('now') - 2440587.5) * 86400.0 > %2 THEN (WITH RECURSIVE "
                              "r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 9000000000) "
                              "SELECT count(*) FROM r) ELSE 3604 END AS z FROM ventana_lento")
            .arg(f, t);
    }

    void lecturaCancelada_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("lectura");
        QTest::addColumn<bool>("cerrando");
        const QStringList lecturas{"desplazar", "ultimo", "refrescar", "documento", "todos"};
        for (const Base base : {Base::sqlite, Base::postgres, Base::mariadb}) {
            const Motor motor{base, false};
            for (const QString &lectura : lecturas) {
                QTest::newRow(qPrintable(motor.nombre() + ", " + lectura)) << int(base) << lectura << false;
            }
        }
        QTest::newRow("postgres, desplazar, cerrando la ventana")
            << int(Base::postgres) << QStringLiteral("desplazar") << true;
        QTest::newRow("sqlite, todos, cerrando la ventana")
            << int(Base::sqlite) << QStringLiteral("todos") << true;
    }

    // A read after the query opened that waits on the server (more rows for the grid, Last,
    // Refresh, the current record's document, the batch run) shows the wait pointer while
    // the window paints; Escape, or closing the window, cancels it on the server. The rows
    // and the current record read before stay and the result stays open (the next read
    // executes the statement again); a document is not left half-written; the batch run ends
    // after the last record it finished. Two seconds later the login runs nothing.
    void lecturaCancelada()
    {
        QFETCH(int, base);
        QFETCH(QString, lectura);
        QFETCH(bool, cerrando);
        const Motor motor{Base(base), false};
        COMPROBAR_MOTOR(motor);
        rellenarConexion(motor.base);
        const QString destino = carpeta->path() + QStringLiteral("/destino");
        QVERIFY(QDir().mkpath(destino));
        v->txtNombreCampoCLOB->setText(QStringLiteral("contenido"));
        v->txtNombreCampoDocumento->setText(QStringLiteral("nombre"));
        v->txtRuta->setText(destino);
        v->opSepararDocumentos->setChecked(false);
        v->opReemplazar->setChecked(true);

        // Slow after row 150 in the same execution, or in every row once executed again.
        const bool reejecutando = lectura == QLatin1String("refrescar") || lectura == QLatin1String("documento");
        const auto ahora = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
        const double bomba = ahora() + (reejecutando ? 2.0 : 1e6);
        ejecutar(consultaLenta(motor.base, reejecutando ? 1000 : 150, bomba));
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(modelo()->rowCount(), int(ModeloResultado::filasPorLectura));
        const int registro = lectura == QLatin1String("documento") ? 2 : 0;
        for (int i = 0; i < registro; ++i)
            QTest::mouseClick(v->DBNavigator1->boton(NavegadorDatos::Siguiente), Qt::LeftButton);
        verificarRegistroActual(registro);
        if (reejecutando)
            QTRY_VERIFY_WITH_TIMEOUT(ahora() > bomba + 0.2, 10000);

        if (lectura == QLatin1String("todos"))
            falsos->esperarPregunta(textoConfirmarExtraerTodos(), true);
        falsos->esperarError(QStringLiteral("La consulta se ha cancelado."));
        bool espera = false;
        cancelarEnEspera(v->tabla, cerrando, espera);
        if (lectura == QLatin1String("desplazar"))
            v->tabla->scrollToBottom();
        else if (lectura == QLatin1String("ultimo"))
            QTest::mouseClick(v->DBNavigator1->boton(NavegadorDatos::Ultimo), Qt::LeftButton);
        else if (lectura == QLatin1String("refrescar"))
            QTest::mouseClick(v->DBNavigator1->boton(NavegadorDatos::Refrescar), Qt::LeftButton);
        else if (lectura == QLatin1String("documento"))
            QTest::mouseClick(v->bExtraerActual, Qt::LeftButton);
        else
            QTest::mouseClick(v->bExtraerTodos, Qt::LeftButton);
        QVERIFY(espera);
        QCOMPARE(falsos->fallos(), QStringList());
        QVERIFY(!QApplication::overrideCursor());

        if (lectura == QLatin1String("todos")) {
            // The records before the slow one, in order and whole, up to the last one the
            // server had sent (PostgreSQL keeps the last few in its buffer), and no other file.
            const QStringList lineas = v->txtLog->textoCompleto()
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           .filter(QStringLiteral("EXTRAÍDO - "));
            QVERIFY2(lineas.size() > 100 && lineas.size() <= 150, qPrintable(QString::number(lineas.size())));
            for (int i = 0; i < lineas.size(); ++i) {
                const QString fichero = destino + QStringLiteral("/d%1.txt").arg(i + 1);
                QCOMPARE(lineas.at(i), QStringLiteral("EXTRAÍDO - ") + fichero);
                QCOMPARE(QFileInfo(fichero).size(), qint64(1024));
            }
            QCOMPARE(QDir(destino).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                     lineas.size());
        } else {
            QCOMPARE(QDir(destino).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        }
        if (cerrando) {
            QTRY_VERIFY(!v->isVisible());
        } else {
            QVERIFY(v->isVisible());
            QVERIFY(v->tcConsulta.active());
            if (lectura != QLatin1String("todos")) {
                QCOMPARE(modelo()->rowCount(), int(ModeloResultado::filasPorLectura));
                QCOMPARE(v->tcConsulta.numeroRegistro(), qint64(registro));
                QCOMPARE(modelo()->filaActual(), registro);
                QCOMPARE(celda(registro, 0), QString::number(registro + 1));
            }
            // The current record read again, and the next one: from the start, where the
            // rows are not slow.
            if (lectura == QLatin1String("desplazar") || lectura == QLatin1String("ultimo")) {
                QCOMPARE(v->tcConsulta.fieldByName(QStringLiteral("contenido")).asString(),
                         QString(1024, QLatin1Char('x')));
                QTest::mouseClick(v->DBNavigator1->boton(NavegadorDatos::Primero), Qt::LeftButton);
                QTest::mouseClick(v->DBNavigator1->boton(NavegadorDatos::Siguiente), Qt::LeftButton);
                QCOMPARE(falsos->fallos(), QStringList());
                QCOMPARE(v->tcConsulta.fieldByName(QStringLiteral("i")).asString(), QStringLiteral("2"));
            }
            ejecutar(QStringLiteral("SELECT count(*) FROM ventana_docs"));
            QCOMPARE(celda(0, 0), QStringLiteral("3"));
        }
        if (motor.base != Base::sqlite) {
            QTest::qWait(2000);
            QCOMPARE(consultasEnCurso(motor.base, QStringLiteral("3604")), QByteArray("0"));
        }
    }

    void navegador_data() { filasMotor(); }

    // Far beyond the rows the grid has read, and back; a new run starts at the first record.
    void navegador()
    {
        QFETCH(bool, postgres);
        EXIGIR_MOTOR(postgres);
        rellenarConexion(postgres);
        ejecutar(QStringLiteral("SELECT i FROM ventana_numeros ORDER BY i"));
        verificarRegistroActual(0);
        verificarNavegador(false, true);

        struct Paso {
            NavegadorDatos::Boton boton;
            int registro;
            bool primeroAnterior;
            bool siguienteUltimo;
        };
        const Paso pasos[] = {
            {NavegadorDatos::Siguiente, 1, true, true},
            {NavegadorDatos::Siguiente, 2, true, true},
            {NavegadorDatos::Anterior, 1, true, true},
            {NavegadorDatos::Ultimo, 249, true, false},
            {NavegadorDatos::Anterior, 248, true, true},
            {NavegadorDatos::Siguiente, 249, true, true},
            {NavegadorDatos::Siguiente, 249, true, false},
            {NavegadorDatos::Refrescar, 249, true, true},
            {NavegadorDatos::Primero, 0, false, true},
        };
        for (const Paso &paso : pasos) {
            const QByteArray donde = QMetaEnum::fromType<NavegadorDatos::Boton>().valueToKey(paso.boton)
                                     + QByteArray(" -> ") + QByteArray::number(paso.registro);
            QTest::mouseClick(v->DBNavigator1->boton(paso.boton), Qt::LeftButton);
            QVERIFY2(falsos->fallos().isEmpty(), donde.constData());
            verificarRegistroActual(paso.registro);
            QCOMPARE(v->tcConsulta.fieldByName(QStringLiteral("i")).asString(),
                     QString::number(paso.registro + 1));
            verificarNavegador(paso.primeroAnterior, paso.siguienteUltimo);
            QCOMPARE(v->tcConsulta.eof(), !paso.siguienteUltimo);
        }

        QTest::mouseClick(v->DBNavigator1->boton(NavegadorDatos::Ultimo), Qt::LeftButton);
        verificarRegistroActual(249);
        ejecutar(QStringLiteral("SELECT i FROM ventana_numeros ORDER BY i"));
        verificarRegistroActual(0);
        QCOMPARE(celda(0, 0), QStringLiteral("1"));
        verificarNavegador(false, true);

        // The grid reads on when scrolled to its end.
        const int leidas = modelo()->rowCount();
        QVERIFY(leidas < 250);
        v->tabla->scrollToBottom();
        QTRY_VERIFY(modelo()->rowCount() > leidas);
    }
};

QTEST_MAIN(PruebaConsultaVentana)
#include "pruebaConsultaVentana.moc"
