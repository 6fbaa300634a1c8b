// tolvenir-tarea as a process: the settings, query and assignment table of a profile folder,
// documents from SQLite (and PostgreSQL when the test environment provides it) through ODBC.

#include "almacenContrasena.h"
#include "comun/casosErrores.h"
#include "entornoTarea.h"

class PruebaTarea : public QObject {
    Q_OBJECT

    EntornoTarea e_;

    Resultado ejecutar(const QStringList &argumentos, const QString &programa = TOLVENIR_TAREA)
    {
        Lanzamiento l;
        l.argumentos = argumentos;
        l.programa = programa;
        return e_.ejecutar(l);
    }

private slots:
    void initTestCase()
    {
        QByteArray fuentes;
        if (hayPostgres())
            // A data source that holds its own user name and password, as cron jobs use them.
            fuentes = QStringLiteral("[tarea_pg_propio]\nDriver=PostgreSQL Unicode\n"
                                     "Servername=127.0.0.1\nPort=%1\nDatabase=%2\nUsername=%3\n"
                                     "Password=%4\n")
                          .arg(qEnvironmentVariable("TOLVENIR_PG_PUERTO"),
                               qEnvironmentVariable("TOLVENIR_PG_BASE"),
                               qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                               qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"))
                          .toUtf8();
        e_.preparar(fuentes + seccionesCasosError(), true);
    }

    void erroresConCausa_data() { filasCasosError(); }

    // The message names what failed and what to do, and no word about the password store
    // comes before it.
    void erroresConCausa()
    {
        QFETCH(CasoError, caso);
        static int numero = 0;
        const QString nombre = "causa_" + QString::number(++numero);
        QVERIFY(QDir().mkpath(e_.ruta(nombre + "_destino")));
        Perfil p{nombre, caso.dsn, destinoCaso(caso, e_.ruta(nombre + "_destino"))};
        p.separar = false;
        if (!caso.sql.isEmpty()) {
            COMPROBAR_MOTOR((Motor{caso.base, false}));
            p.dsn = caso.base == Base::postgres  ? "tarea_pg"
                    : caso.base == Base::mariadb ? "tarea_my"
                                                 : "tarea_sqlite";
            if (caso.base != Base::sqlite)
                p.baseDatos = "Usuario=" + usuarioServidor(caso.base).toUtf8() + "\r\nContrase\xf1" "a="
                              + contrasenaServidor(caso.base).toUtf8() + "\r\n";
            p.sql = QString(caso.sql).replace("%DOCUMENTOS%", "SELECT nombre, doc FROM tarea_docs").toUtf8();
            p.campoLob = caso.campoDocumento.toUtf8();
            p.campoNombre = caso.campoNombre.toUtf8();
        }
        const Resultado r = ejecutar({"--carpeta", e_.perfil(p)});
        QCOMPARE(r.estado, 1);
        QVERIFY2(r.errores.startsWith("Error: "), qPrintable(r.errores));
        const QStringList faltan = partesQueFaltan(caso, r.errores, e_.ruta("odbc"));
        QVERIFY2(faltan.isEmpty(), qPrintable(r.errores + "\nfaltan: " + faltan.join(" | ")));
        for (const QString &aviso : r.avisos)
            QVERIFY2(!aviso.contains("almacén"), qPrintable(aviso));
    }

    void ejecucionCompleta_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("sqlite") << "tarea_sqlite";
        QTest::newRow("postgresql") << "tarea_pg";
    }

    // The same lines the window's run appends to its log pane, the same files, and --log.
    void ejecucionCompleta()
    {
        QFETCH(QString, dsn);
        if (dsn == QLatin1String("tarea_pg"))
            OMITIR_SIN_POSTGRES();
        const QString nombre = QString("completa_") + QTest::currentDataTag();
        const QString destino = e_.ruta(nombre + "_destino");
        QDir().mkpath(destino);
        QDir().mkpath(e_.ruta(nombre + "_copias_ab"));
        Perfil p{nombre, dsn, destino};
        if (dsn == QLatin1String("tarea_pg"))
            p.baseDatos = "Usuario=" + qgetenv("TOLVENIR_PG_USUARIO") + "\r\nContrase\xf1" "a="
                          + qgetenv("TOLVENIR_PG_CONTRASENA") + "\r\n";
        const QString carpeta = e_.perfil(p);
        const QString log = e_.ruta(nombre + ".log");
        escribir(log, "l\xednea anterior\r\n");

        const Resultado r = ejecutar({"--carpeta", carpeta, "--log", log});
        QCOMPARE(r.errores, QString());
        // The test server's login is a superuser, which a read-only transaction cannot stop.
        QCOMPARE(r.avisos.size(), dsn == QLatin1String("tarea_pg") ? 1 : 0);
        if (!r.avisos.isEmpty())
            QVERIFY2(r.avisos.first().startsWith("Aviso: el usuario " + qEnvironmentVariable("TOLVENIR_PG_USUARIO")
                                                  + " es superusuario de PostgreSQL"),
                     qPrintable(r.avisos.first()));
        QCOMPARE(r.estado, 0);
        const QString ab = e_.ruta(nombre + "_copias_ab") + "/";
        const QStringList esperadas{
            "EXTRAÍDO - " + destino + "/AB/AB1.pdf",
            "EL FICHERO - " + destino + "/AB/AB1.pdf HA SIDO COPIADO CORRRECTAMENTE A " + ab + "AB1.pdf",
            "REGISTRO SIN DOCUMENTO - CD2.pdf",
            "ERROR AL COPIAR - " + destino + "/CD/CD2.pdf EN ",
            "EXTRAÍDO - " + destino + "/AB/AB3.pdf",
            "EL FICHERO - " + destino + "/AB/AB3.pdf HA SIDO COPIADO CORRRECTAMENTE A " + ab + "AB3.pdf",
        };
        QCOMPARE(r.lineas, esperadas);
        QCOMPARE(leer(destino + "/AB/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
        QCOMPARE(leer(ab + "AB3.pdf"), QByteArray());
        QVERIFY(!QFile::exists(destino + "/CD/CD2.pdf"));
        // Appended in UTF-8 after what the file held, which stays as it was.
        QCOMPARE(leer(log), "l\xednea anterior\r\n" + esperadas.join("\r\n").toUtf8() + "\r\n");
        // It never writes the window's files.
        QVERIFY(!leer(carpeta + "/tolvenir.INI").contains("Usuario=\r\n"));
        QCOMPARE(leer(carpeta + "/sql.txt"), p.sql);
    }

    void registroQueFallaTerminaConUno()
    {
        const QString destino = e_.ruta("falla_destino");
        QDir().mkpath(destino + "/AB/AB1.pdf");  // a folder where the document must go
        const QString carpeta = e_.perfil({"falla", "tarea_sqlite", destino});
        const Resultado r = ejecutar({"--carpeta", carpeta});
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.lineas.size(), 1);
        QVERIFY2(r.lineas.first().startsWith("ERROR AL EXTRAER - " + destino + "/AB/AB1.pdf - "),
                 qPrintable(r.lineas.first()));
        QVERIFY(r.errores.startsWith("Error: "));
    }

    // What the folder is missing or holds amiss is named, and nothing is run.
    void ficherosDelPerfil_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QByteArray>("contenido");  // null: the file is removed
        QTest::addColumn<QString>("error");
        QTest::newRow("no sql.txt") << "sql.txt" << QByteArray()
                                    << "Error: No existe el fichero %1 con la consulta SQL.\n";
        QTest::newRow("no settings file") << "tolvenir.INI" << QByteArray()
                                          << "Error: No existe el fichero de ajustes %1.\n";
        // The engine would have run the text before the NUL and dropped the rest.
        QTest::newRow("NUL in sql.txt")
            << "sql.txt" << QByteArray("SELECT nombre, doc FROM tarea_docs\0 WHERE id = 2", 48)
            << "Error: El fichero %1 contiene un carácter nulo (byte 0): no es el texto de una consulta.\n";
    }
    void ficherosDelPerfil()
    {
        QFETCH(QString, fichero);
        QFETCH(QByteArray, contenido);
        QFETCH(QString, error);
        const QString nombre = QString("perfil_") + QString(QTest::currentDataTag()).replace(' ', '_');
        const QString destino = e_.ruta(nombre + "_destino");
        QDir().mkpath(destino);
        const QString carpeta = e_.perfil({nombre, "tarea_sqlite", destino});
        const QString ruta = carpeta + "/" + fichero;
        if (contenido.isNull())
            QVERIFY(QFile::remove(ruta));
        else
            escribir(ruta, contenido);
        const Resultado r = ejecutar({"--carpeta", carpeta});
        QCOMPARE(r.errores, error.arg(ruta));
        QCOMPARE(r.estado, 1);
        QVERIFY(r.lineas.isEmpty());
        QCOMPARE(entradas(destino), QStringList());
    }

    // sql.txt as Notepad saves "Unicode" text.
    void sqlTxtEnUtf16()
    {
        const QString destino = e_.ruta("utf16_destino");
        QDir().mkpath(destino);
        Perfil p{"utf16", "tarea_sqlite", destino};
        p.separar = false;
        const QString texto = QStringLiteral("SELECT nombre, doc\r\nFROM tarea_docs WHERE nombre <> 'ñ' ORDER BY id");
        p.sql = QByteArray("\xFF\xFE")
                + QByteArray(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
        const Resultado r = ejecutar({"--carpeta", e_.perfil(p)});
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.estado, 0);
        QCOMPARE(r.lineas.size(), 6);
        QCOMPARE(entradas(destino), (QStringList{"AB1.pdf", "AB3.pdf"}));
    }

    // Without --carpeta it reads the files beside itself.
    void carpetaPropia()
    {
        const QString destino = e_.ruta("propia_destino");
        QDir().mkpath(destino + "/AB");
        const QString carpeta = e_.perfil({"propia", "tarea_sqlite", destino});
        QVERIFY(QFile::copy(TOLVENIR_TAREA, carpeta + "/tolvenir-tarea"));
        QFile(carpeta + "/tolvenir-tarea").setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        const Resultado r = ejecutar({}, carpeta + "/tolvenir-tarea");
        QCOMPARE(r.estado, 0);
        QCOMPARE(r.lineas.size(), 6);
        QVERIFY(QFile::exists(destino + "/AB/AB3.pdf"));
    }

    // The summary's time is the run's: the connection and the query count (a query that waits
    // a second on the server gives at least a second), and so does its rate.
    void resumenCuentaLaConsulta()
    {
        OMITIR_SIN_POSTGRES();
        const QString destino = e_.ruta("reloj_destino");
        QDir().mkpath(destino);
        Perfil p{"reloj", "tarea_pg_propio", destino};
        p.separar = false;
        p.sql = "SELECT nombre, doc FROM tarea_docs, pg_sleep(1.2) ORDER BY id";
        const Resultado r = ejecutar({"--carpeta", e_.perfil(p)});
        QCOMPARE(r.estado, 0);
        const QRegularExpression enSegundos("^Resumen: 3 registros en ([0-9.]+) s ");
        const QRegularExpressionMatch m = enSegundos.match(r.resumen.value(0));
        QVERIFY2(m.hasMatch(), qPrintable(r.resumen.value(0)));
        QVERIFY2(m.captured(1).toDouble() >= 1.2, qPrintable(r.resumen.value(0)));
    }

    // A data source that holds its own user name and password needs none in the settings.
    void origenConSuPropioUsuario()
    {
        OMITIR_SIN_POSTGRES();
        const QString destino = e_.ruta("propio_destino");
        QDir().mkpath(destino);
        Perfil p{"origen_propio", "tarea_pg_propio", destino};
        p.separar = false;
        const Resultado r = ejecutar({"--carpeta", e_.perfil(p)});
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.estado, 0);
        QCOMPARE(leer(destino + "/AB1.pdf"), QByteArray("\x00\xff\x10", 3));
    }

    // The password the window saved for a folder is found through a link to that folder.
    void contrasenaPorUnEnlace()
    {
        OMITIR_SIN_POSTGRES();
        const QString destino = e_.ruta("enlace_destino");
        QDir().mkpath(destino);
        Perfil p{"enlace_real", "tarea_pg", destino};
        p.separar = false;
        p.baseDatos = "Usuario=" + qgetenv("TOLVENIR_PG_USUARIO") + "\r\n";
        const QString carpeta = e_.perfil(p);
        try {
            guardarContrasenaAlmacen(carpeta + "/tolvenir.INI", qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"));
        } catch (const ErrorAlmacenNoDisponible &) {
            if (qEnvironmentVariableIsSet("TOLVENIR_EXIGIR_PG"))
                QFAIL("No protected password store: run through scripts/probar.sh");
            QSKIP("No protected password store in this session");
        }
        const QString enlace = e_.ruta("enlace");
        QVERIFY(QFile::link(carpeta, enlace));
        const Resultado r = ejecutar({"--carpeta", enlace});
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.estado, 0);
        QVERIFY(QFile::exists(destino + "/AB1.pdf"));
    }

    // A folder of a list made on Windows is no folder here: nothing is made relative to the
    // working folder, and the copy step says there is no folder.
    void carpetaAsignadaNoAbsoluta()
    {
        const QString destino = e_.ruta("relativa_destino");
        const QString trabajo = e_.ruta("relativa_trabajo");
        QDir().mkpath(destino);
        QDir().mkpath(trabajo);
        Perfil p{"relativa", "tarea_sqlite", destino};
        p.asignacion = "AB=D:\\Copias\\FA12\r\nCD=copias\r\n";
        p.sql = "SELECT nombre, doc FROM tarea_docs WHERE id <= 2 ORDER BY id";
        Lanzamiento l;
        l.argumentos = QStringList{"--carpeta", e_.perfil(p)};
        l.carpetaTrabajo = trabajo;
        const Resultado r = e_.ejecutar(l);
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.lineas, (QStringList{"EXTRAÍDO - " + destino + "/AB/AB1.pdf",
                                        "ERROR AL COPIAR - " + destino + "/AB/AB1.pdf EN D:\\Copias\\FA12/",
                                        "REGISTRO SIN DOCUMENTO - CD2.pdf",
                                        "ERROR AL COPIAR - " + destino + "/CD/CD2.pdf EN copias/"}));
        QCOMPARE(entradas(trabajo), QStringList());
    }

    void usoIncorrecto_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("estado");
        QTest::newRow("desconocido") << QStringList{"--nada"} << 2;
        QTest::newRow("carpeta sin valor") << QStringList{"--carpeta"} << 2;
        QTest::newRow("log sin valor") << QStringList{"--log"} << 2;
        QTest::newRow("ayuda") << QStringList{"--help"} << 0;
        QTest::newRow("version") << QStringList{"--version"} << 0;
    }

    void usoIncorrecto()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, estado);
        const Resultado r = ejecutar(argumentos);
        QCOMPARE(r.estado, estado);
        // One line with the reason and where the help is; the help itself only when asked.
        if (estado == 2) {
            QVERIFY2(r.errores.startsWith("tolvenir-tarea: ") && r.errores.count('\n') == 1
                         && r.errores.endsWith("(ayuda: tolvenir-tarea --help)\n"),
                     qPrintable(r.errores));
            QVERIFY(!r.errores.contains("Uso:"));
        } else if (argumentos.first() == QLatin1String("--help")) {
            QVERIFY(r.lineas.value(0).startsWith("Uso: tolvenir-tarea"));
        }
    }

    // The sample as iniciar.sh prepares it: the first batch run writes and copies every
    // document into its assigned folder, and logs no "ERROR" line.
    void muestraSinErrores()
    {
        const QString carpeta = e_.ruta("muestra_bin");
        QProcess preparar;
        preparar.start(QStringLiteral("bash"), {QStringLiteral(TOLVENIR_FUENTES "/scripts/preparar-muestra.sh"), carpeta});
        QVERIFY(preparar.waitForFinished(600000));
        QVERIFY2(preparar.exitCode() == 0, preparar.readAllStandardError().constData());
        QProcess tarea;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("ODBCSYSINI", carpeta + "/muestra");
        entorno.insert("ODBCINI", carpeta + "/muestra/odbc.ini");
        tarea.setProcessEnvironment(entorno);
        tarea.start(QStringLiteral(TOLVENIR_TAREA), {"--carpeta", carpeta});
        QVERIFY(tarea.waitForFinished(600000));
        const QStringList lineas = QString::fromUtf8(tarea.readAllStandardOutput()).split("\n", Qt::SkipEmptyParts);
        QVERIFY2(tarea.exitCode() == 0, tarea.readAllStandardError().constData());
        const QStringList errores = lineas.filter(QRegularExpression("^ERROR"));
        QVERIFY2(errores.isEmpty(), qPrintable(errores.mid(0, 5).join("\n")));
        const qsizetype extraidos = lineas.filter(QRegularExpression("^EXTRAÍDO - ")).size();
        QVERIFY(extraidos > 300);
        QCOMPARE(lineas.filter(QRegularExpression("^EL FICHERO - .* HA SIDO COPIADO CORRRECTAMENTE A "
                                                  + QRegularExpression::escape(carpeta + "/copias/")))
                     .size(),
                 extraidos);
    }
};

QTEST_GUILESS_MAIN(PruebaTarea)
#include "pruebaTarea.moc"
