// The window's extraction buttons and its log pane, on the real window with a real result
// set: SQLite through its ODBC driver always, PostgreSQL through its ODBC driver when the test
// environment provides one. The file services are the real ones with the root folder moved
// into a temporary folder, so "/destino" never reaches the real file system. The line-by-line
// rules of a batch run are tested without the window in tests/extraction.

#include "DialogosFalsos.h"
#include "CajaConsulta.h"
#include "CajaTextoGrande.h"
#include "UnidadMenuPrincipal.h"
#include "errorExtraccion.h"
#include "opcionesExtraccion.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "ventanaOcupada.h"
#include "comun/entornoOdbcPruebas.h"
#include "comun/ficherosPrueba.h"
#include "comun/serviciosEnRaiz.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Also notes, at each error box, whether the window was back to normal.
class DialogosVentana : public DialogosFalsos {
public:
    void error(const QString &texto) override
    {
        cursorNormalEnError = QApplication::overrideCursor() == nullptr;
        if (ventana)
            extrayendoEnError = ventana->extrayendo;
        DialogosFalsos::error(texto);
    }
    TformMenuPrincipal *ventana = nullptr;
    bool cursorNormalEnError = false;
    bool extrayendoEnError = true;
};

QByteArray bytesGrandes()
{
    QByteArray b;
    for (int i = 0; i < 3 * 65536 + 17; ++i)
        b.append(char((i * 31 + i / 256) & 0xff));
    return b;
}

using Registro = RegistroDocumento;

// Enough records for a run that is stopped partway.
constexpr int registrosMuchos = 120;

QList<Registro> muchos()
{
    QList<Registro> r;
    for (int i = 1; i <= registrosMuchos; ++i)
        r.append({"muchos", i, QStringLiteral("m%1.pdf").arg(i, 3, 10, QLatin1Char('0')),
                  QByteArray("documento ") + QByteArray::number(i)});
    return r;
}

const QList<Registro> &registros()
{
    static const QList<Registro> r = QList<Registro>{
        {"tres", 1, "a.pdf", QByteArray("doc a")},
        {"tres", 2, "b.bin", bytesGrandes()},
        {"tres", 3, "c.pdf", std::nullopt},
        {"uno", 1, "a.pdf", QByteArray("doc a")},
        {"falla", 1, "a.pdf", QByteArray("doc a")},
        {"falla", 2, "", QByteArray("doc")},
        {"falla", 3, "nunca.pdf", QByteArray("doc")},
    } + muchos();
    return r;
}

// Drivers and data sources in files of our own; set before the first ODBC call.
void configurarOdbc()
{
    const QString c = carpetaOdbc()->path();
    QString fuentes =
        QStringLiteral("[tolvenir_ventana_sqlite]\nDriver=SQLite3\nDatabase=%1/ventana.db\n\n").arg(c);
    if (qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO")) {
        fuentes += QStringLiteral("[tolvenir_ventana_pg]\nDriver=PostgreSQL Unicode\n"
                                  "Servername=127.0.0.1\nPort=%1\nDatabase=%2\nUsername=%3\n"
                                  "ByteaAsLongVarBinary=1\n")
                       .arg(qEnvironmentVariable("TOLVENIR_PG_PUERTO"),
                            qEnvironmentVariable("TOLVENIR_PG_BASE"),
                            qEnvironmentVariable("TOLVENIR_PG_USUARIO"));
    }
    escribirFicherosOdbc(driversOdbc(), fuentes.toUtf8());
}

// A click as the window system would deliver it later, from the event queue.
void encolarClic(QWidget *control, QPointF centro)
{
    const QPointF global = control->mapToGlobal(centro);
    QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonPress, centro, global,
                                                         Qt::LeftButton, Qt::LeftButton,
                                                         Qt::NoModifier));
    QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonRelease, centro, global,
                                                         Qt::LeftButton, Qt::NoButton,
                                                         Qt::NoModifier));
}

void encolarClic(QWidget *control)
{
    encolarClic(control, QRectF(control->rect()).center());
}

void encolarTecla(QWidget *control, Qt::Key tecla, const QString &texto)
{
    QCoreApplication::postEvent(control, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, texto));
    QCoreApplication::postEvent(control,
                                new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, texto));
}

// Types texto as keys; QTest::keyClicks takes only ASCII.
void teclear(QWidget *control, const QString &texto)
{
    for (const QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, control, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

const QString filtroLog = QStringLiteral("Archivos de log (*.log)|*.log|Todos los archivos (*.*)|*.*");
const QString nombrePropuesto = QStringLiteral("resultado_extracción.log");

} // namespace

class PruebaExtraccionVentana : public QObject {
    Q_OBJECT

public:
    explicit PruebaExtraccionVentana(Motor motor) : motor_(motor) {}

private:
    Motor motor_;
    QString tabla_;
    ParametrosConexion parametros_;
    std::unique_ptr<QTemporaryDir> temporal_;
    QString raiz_;
    std::shared_ptr<DialogosVentana> falsos_;
    std::shared_ptr<ServiciosEnRaiz> ficheros_;

    QString r(const QString &ruta) const { return raiz_ + ruta; }

    std::unique_ptr<TformMenuPrincipal> nuevaVentana()
    {
        auto v = std::make_unique<TformMenuPrincipal>(
            RutasPrograma::desdeEjecutable(temporal_->filePath(QStringLiteral("programa/tolvenir"))),
            falsos_, ficheros_);
        falsos_->ventana = v.get();
        v->txtNombreCampoCLOB->setText(QStringLiteral("doc"));
        v->txtNombreCampoDocumento->setText(QStringLiteral("nombre"));
        v->txtRuta->setText(QStringLiteral("/destino"));
        v->opReemplazar->setChecked(false);
        v->opSepararDocumentos->setChecked(false);
        v->show();
        if (!QTest::qWaitForWindowExposed(v.get()))
            qWarning("window not exposed");
        return v;
    }

    void abrir(TformMenuPrincipal &v, const QString &grupo, bool primero = true)
    {
        v.bd.conectar(parametros_, {});
        v.tcConsulta.abrir(v.bd, "SELECT nombre, doc, orden FROM " + tabla_ + " WHERE grupo = "
                                     + literalSql(grupo) + " ORDER BY orden");
        if (primero)
            v.tcConsulta.first();
    }

    // "Ext. Todos" asks its question first; then come the boxes the test expects next.
    void esperarConfirmacion(bool si = true)
    {
        falsos_->esperarPregunta(QStringLiteral("Se van a extraer todos los documentos de los "
                                                "registros de la consulta SQL actual ¿desea "
                                                "continuar con el proceso?"),
                                 si);
    }

    void pulsarExtraerTodos(TformMenuPrincipal &v)
    {
        esperarConfirmacion();
        QTest::mouseClick(v.bExtraerTodos, Qt::LeftButton);
    }

    static QString lineas(const QStringList &l) { return l.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

    // After every run the window takes input again, with the default cursor.
    static void comprobarVentanaNormal(TformMenuPrincipal &v)
    {
        QVERIFY(!v.extrayendo);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!v.tcConsulta.controlesDesactivados());
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QString error;
        COMPROBAR_MOTOR(motor_);
        if (motor_.base == Base::sqlite) {
            tabla_ = "docs";
            QVERIFY2(ejecutarEnSqlite(carpetaOdbc()->path() + "/ventana.db",
                                      sqlDeRegistros(Base::sqlite, tabla_, registros()), error),
                     qPrintable(error));
            parametros_ = {"u", "", "tolvenir_ventana_sqlite", "ventana", "1000000"};
        } else {
            tabla_ = "ventana_extraccion_docs";
            QVERIFY2(ejecutarEnPostgres(sqlDeRegistros(Base::postgres, tabla_, registros()), error),
                     qPrintable(error));
            parametros_ = {qEnvironmentVariable("TOLVENIR_PG_USUARIO"),
                           qEnvironmentVariable("TOLVENIR_PG_CONTRASENA"), "tolvenir_ventana_pg",
                           "ventana", "1000000"};
        }
    }

    void init()
    {
        temporal_ = std::make_unique<QTemporaryDir>();
        QVERIFY(temporal_->isValid());
        QVERIFY(QDir().mkpath(temporal_->filePath(QStringLiteral("programa"))));
        raiz_ = temporal_->filePath(QStringLiteral("raiz"));
        QVERIFY(QDir().mkpath(raiz_ + "/destino"));
        falsos_ = std::make_shared<DialogosVentana>();
        ficheros_ = std::make_shared<ServiciosEnRaiz>(raiz_);
    }

    void cleanup()
    {
        const QStringList fallos = falsos_->fallos();
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
        QVERIFY(!QApplication::overrideCursor());
    }

    void extraerActualEscribeElRegistroActual()
    {
        auto v = nuevaVentana();
        abrir(*v, "tres");
        v->tcConsulta.next();
        // A file that stands there is replaced without a question.
        escribir(r("/destino/b.bin"), "viejo");
        falsos_->esperarMensaje(TipoMensaje::Information,
                                QStringLiteral("Se ha extraído correctamente el documento: \n\n"
                                               "/destino/b.bin"));
        QTest::mouseClick(v->bExtraerActual, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(entradas(r("/destino")), QStringList{"b.bin"});
        QCOMPARE(leer(r("/destino/b.bin")), bytesGrandes());
        // The result set stays on its record.
        QCOMPARE(v->tcConsulta.fieldByName("nombre").asString(), QStringLiteral("b.bin"));
    }

    void avisos_data()
    {
        QTest::addColumn<bool>("todos");
        QTest::addColumn<bool>("conConsulta");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("avances");
        QTest::addColumn<bool>("advertencia");
        QTest::addColumn<QString>("texto");
        QTest::newRow("actual sin datos")
            << false << false << "doc" << 0 << true
            << "No hay datos para extraer. Ejecute una consulta SQL antes de extraer el documento.";
        QTest::newRow("actual no es LOB")
            << false << true << "orden" << 0 << true
            << "El campo [orden] no es de tipo LOB, RAW, LONGBLOB.";
        QTest::newRow("actual sin documento")
            << false << true << "doc" << 2 << true
            << "El registro seleccinado no tiene documento asociado.";
        QTest::newRow("todos sin datos")
            << true << false << "doc" << 0 << false
            << "No hay datos para extraer. Ejecute una consulta SQL antes de extraer los documentos.";
        QTest::newRow("todos no es LOB")
            << true << true << "Orden" << 0 << true
            << "El campo [Orden] no es de tipo LOB, RAW, LONGBLOB.";
    }

    void avisos()
    {
        QFETCH(bool, todos);
        QFETCH(bool, conConsulta);
        QFETCH(QString, campo);
        QFETCH(int, avances);
        QFETCH(bool, advertencia);
        QFETCH(QString, texto);
        auto v = nuevaVentana();
        if (conConsulta) {
            abrir(*v, "tres");
            for (int i = 0; i < avances; ++i)
                v->tcConsulta.next();
        }
        v->txtNombreCampoCLOB->setText(campo);
        falsos_->esperarMensaje(advertencia ? TipoMensaje::Warning : TipoMensaje::Information, texto);
        QTest::mouseClick(todos ? v->bExtraerTodos : v->bExtraerActual, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(entradas(r("/destino")), QStringList());
        QVERIFY(v->txtLog->textoCompleto().isEmpty());
    }

    void extraerTodosRespondidoNo()
    {
        auto v = nuevaVentana();
        abrir(*v, "tres");
        esperarConfirmacion(false);
        QTest::mouseClick(v->bExtraerTodos, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(entradas(r("/destino")), QStringList());
        QVERIFY(v->txtLog->textoCompleto().isEmpty());
        QCOMPARE(v->tcConsulta.fieldByName("nombre").asString(), QStringLiteral("a.pdf"));
        comprobarVentanaNormal(*v);
    }

    // Two runs: the lines of the second stand below those of the first.
    void extraerTodosRespondidoSi()
    {
        auto v = nuevaVentana();
        abrir(*v, "tres");
        bool relojDeArena = true;
        ficheros_->alEscribir = [&](const QString &) {
            const QCursor *cursor = QApplication::overrideCursor();
            relojDeArena &= cursor && cursor->shape() == Qt::BusyCursor && v->extrayendo;
        };
        pulsarExtraerTodos(*v);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QVERIFY(relojDeArena);
        comprobarVentanaNormal(*v);
        const QStringList primera{
            "EXTRAÍDO - /destino/a.pdf",
            "ERROR AL COPIAR - /destino/a.pdf EN ",
            "EXTRAÍDO - /destino/b.bin",
            "ERROR AL COPIAR - /destino/b.bin EN ",
            "REGISTRO SIN DOCUMENTO - c.pdf",
            "ERROR AL COPIAR - /destino/c.pdf EN ",
        };
        QCOMPARE(v->txtLog->textoCompleto(), lineas(primera));
        QCOMPARE(entradas(r("/destino")), (QStringList{"a.pdf", "b.bin"}));
        QCOMPARE(leer(r("/destino/a.pdf")), QByteArray("doc a"));
        QCOMPARE(leer(r("/destino/b.bin")), bytesGrandes());

        escribir(r("/destino/a.pdf"), "viejo");
        v->opReemplazar->setChecked(true);
        abrir(*v, "tres");
        pulsarExtraerTodos(*v);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        comprobarVentanaNormal(*v);
        const QStringList segunda{
            "REEMPLAZADO - /destino/a.pdf",
            "ERROR AL COPIAR - /destino/a.pdf EN ",
            "REEMPLAZADO - /destino/b.bin",
            "ERROR AL COPIAR - /destino/b.bin EN ",
            "REGISTRO SIN DOCUMENTO - c.pdf",
            "ERROR AL COPIAR - /destino/c.pdf EN ",
        };
        QCOMPARE(v->txtLog->textoCompleto(), lineas(primera + segunda));
        QCOMPARE(leer(r("/destino/a.pdf")), QByteArray("doc a"));
    }

    // The run ends at the failing record, its line stands last, and its error is shown once
    // the window is back to normal.
    void registroQueFalla()
    {
        auto v = nuevaVentana();
        abrir(*v, "falla");
        esperarConfirmacion();
        falsos_->esperarError(QStringLiteral("Cannot create file /destino/: a folder stands there."));
        QTest::mouseClick(v->bExtraerTodos, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QVERIFY(falsos_->cursorNormalEnError);
        QVERIFY(!falsos_->extrayendoEnError);
        comprobarVentanaNormal(*v);
        QCOMPARE(v->txtLog->textoCompleto(),
                 lineas({"EXTRAÍDO - /destino/a.pdf", "ERROR AL COPIAR - /destino/a.pdf EN ",
                         "ERROR AL EXTRAER - /destino/ - Cannot create file /destino/: a folder stands there"}));
        QCOMPARE(entradas(r("/destino")), QStringList{"a.pdf"});
        QCOMPARE(v->tcConsulta.fieldByName("nombre").asString(), QString());
    }

    void letrasEnLaPosicionInicial()
    {
        auto v = nuevaVentana();
        abrir(*v, "tres");
        v->opSepararDocumentos->setChecked(true);
        v->txtDiscriminarPosInicio->setText(QStringLiteral("abc"));
        v->txtDiscriminarnCaracteres->setText(QStringLiteral("2"));
        esperarConfirmacion();
        falsos_->esperarError(QStringLiteral("'abc' is not a valid integer value."));
        QTest::mouseClick(v->bExtraerTodos, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QVERIFY(falsos_->cursorNormalEnError);
        comprobarVentanaNormal(*v);
        QVERIFY(v->txtLog->textoCompleto().isEmpty());
        QCOMPARE(entradas(r("/destino")), QStringList());
    }

    void guardarLog_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<bool>("conEjecucion");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("vacío") << QString() << false << QByteArray();
        QTest::newRow("una ejecución")
            << QString() << true
            << QByteArray("EXTRA\xcd" "DO - /destino/a.pdf\r\nERROR AL COPIAR - /destino/a.pdf EN \r\n");
        // Typed without Enter: each line of the run goes on a line of its own, and the saved
        // text ends without a break, as the pane does.
        QTest::newRow("palabra sin salto")
            << QStringLiteral("año") << true
            << QByteArray("a\xf1o\r\nEXTRA\xcd" "DO - /destino/a.pdf\r\nERROR AL COPIAR - /destino/a.pdf EN ");
        QTest::newRow("solo lo escrito")
            << QStringLiteral("año") << false << QByteArray("a\xf1o");
    }

    void guardarLog()
    {
        QFETCH(QString, escrito);
        QFETCH(bool, conEjecucion);
        QFETCH(QByteArray, esperado);
        auto v = nuevaVentana();
        if (!escrito.isEmpty()) {
            v->tab->setCurrentWidget(v->tabLog);
            v->txtLog->setFocus();
            teclear(v->txtLog, escrito);
            QCOMPARE(v->txtLog->textoCompleto(), escrito);
        }
        if (conEjecucion) {
            abrir(*v, "uno");
            pulsarExtraerTodos(*v);
            // The program's lines are not the user's edits: Undo does not take them away.
            QVERIFY(!v->txtLog->deshacerDisponible());
            const QString trasLaEjecucion = v->txtLog->textoCompleto();
            QTest::keyClick(v->txtLog, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(v->txtLog->textoCompleto(), trasLaEjecucion);
        }
        const QString antes = v->txtLog->textoCompleto();
        // An existing file is replaced without a question.
        const QString destino = temporal_->filePath(QStringLiteral("informe"));
        escribir(destino, "contenido anterior que es más largo");
        falsos_->esperarGuardarFichero(nombrePropuesto, destino);
        QTest::mouseClick(v->bGuardarLog, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(leer(destino), esperado);
        QCOMPARE(v->txtLog->textoCompleto(), antes);
        QCOMPARE(falsos_->ultimoDialogoFichero.filtro, filtroLog);
    }

    void guardarCancelado()
    {
        auto v = nuevaVentana();
        v->txtLog->ponerTexto(QStringLiteral("línea"));
        const QStringList antes = entradas(temporal_->path());
        falsos_->esperarGuardarFichero(nombrePropuesto, QString(), 2);
        QTest::mouseClick(v->bGuardarLog, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(entradas(temporal_->path()), antes);
        QCOMPARE(v->dlGuardar.indiceFiltro, 1);
    }

    void guardarDondeHayUnaCarpeta()
    {
        auto v = nuevaVentana();
        v->txtLog->ponerTexto(QStringLiteral("línea\n"));
        const QString destino = temporal_->filePath(QStringLiteral("carpeta.log"));
        QVERIFY(QDir().mkdir(destino));
        falsos_->esperarGuardarFichero(nombrePropuesto, destino);
        falsos_->esperarError(QStringLiteral("Cannot create file %1.").arg(destino));
        QTest::mouseClick(v->bGuardarLog, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QVERIFY(QFileInfo(destino).isDir());
        QCOMPARE(entradas(destino), QStringList());
        QCOMPARE(v->txtLog->textoCompleto(), QStringLiteral("línea\n"));
    }

    // The name is proposed anew at every click; the filter chosen last is kept.
    void nombrePropuestoEnCadaClic()
    {
        auto v = nuevaVentana();
        const QString primero = temporal_->filePath(QStringLiteral("primero.txt"));
        falsos_->esperarGuardarFichero(nombrePropuesto, primero, 2);
        QTest::mouseClick(v->bGuardarLog, Qt::LeftButton);
        QCOMPARE(falsos_->ultimoDialogoFichero.indiceFiltro, 1);
        QCOMPARE(falsos_->ultimoDialogoFichero.filtro, filtroLog);
        QCOMPARE(leer(primero), QByteArray());

        const QString segundo = temporal_->filePath(QStringLiteral("segundo.log"));
        falsos_->esperarGuardarFichero(nombrePropuesto, segundo);
        QTest::mouseClick(v->bGuardarLog, Qt::LeftButton);
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(falsos_->ultimoDialogoFichero.indiceFiltro, 2);
        QCOMPARE(falsos_->ultimoDialogoFichero.fichero, nombrePropuesto);
        QCOMPARE(leer(segundo), QByteArray());
    }

    // Escape stops the run after the document in hand, early or late: every file there is
    // whole, the log ends with that record's lines, no box is shown, and the status bar says
    // where the run stopped.
    void paradaConEscape_data()
    {
        QTest::addColumn<int>("tras");
        QTest::newRow("pronto") << 1;
        QTest::newRow("tarde") << registrosMuchos - 2;
    }

    void paradaConEscape()
    {
        QFETCH(int, tras);
        auto v = nuevaVentana();
        abrir(*v, "muchos");
        int escritos = 0;
        ficheros_->alEscribir = [&](const QString &) {
            if (++escritos != tras)
                return;
            // Taken at the repaint after this record, as a key press from the window system.
            encolarTecla(v.get(), Qt::Key_Escape, QString());
            QThread::msleep(2 * VentanaOcupada::intervaloRepintadoMs);
        };
        pulsarExtraerTodos(*v);
        ficheros_->alEscribir = nullptr;
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        comprobarVentanaNormal(*v);
        QCOMPARE(escritos, tras);
        QStringList esperadas;
        QStringList ficheros;
        for (int i = 1; i <= tras; ++i) {
            const QString nombre = QStringLiteral("m%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
            ficheros << nombre;
            esperadas << "EXTRAÍDO - /destino/" + nombre << "ERROR AL COPIAR - /destino/" + nombre + " EN ";
            QCOMPARE(leer(r("/destino/" + nombre)), QByteArray("documento ") + QByteArray::number(i));
        }
        QCOMPARE(entradas(r("/destino")), ficheros);
        QCOMPARE(v->txtLog->textoCompleto(), lineas(esperadas));
        QVERIFY2(v->bePanel0->text().startsWith(
                     QStringLiteral("Detenida tras el registro %1. Resumen: %1 registros").arg(tras)),
                 qPrintable(v->bePanel0->text()));
        QVERIFY(v->close());
    }

    // While the run goes the status bar shows its progress and how to stop it, with a
    // percentage when the result's size is known already; at its end, the summary, which
    // stays until the next action. The log holds only the run's lines.
    void progresoEnLaBarraDeEstado_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<bool>("hastaElUltimo");
        QTest::addColumn<QString>("enCurso");
        QTest::addColumn<QString>("resumen");
        QTest::addColumn<int>("registrosEjecucion");
        QTest::newRow("tamaño desconocido")
            << "muchos" << false
            << "^Extrayendo: 2 registros, 2 documentos, 0\\.0 MiB, [0-9.]+ registros/s, 0:0[0-9] "
               "\\(Esc para detener\\)$"
            << "^Resumen: 120 registros en [0-9.]+ s \\([0-9.]+ registros/s\\); extraídos: 120, "
               "reemplazados: 0, no reemplazados: 0, sin documento: 0, fallidos: 0; copias hechas: "
               "0, copias fallidas: 0, sin carpeta asignada: 120; escritos: 0\\.0 MiB$"
            << registrosMuchos;
        // The grid went to the last record: the result set knows its size.
        QTest::newRow("tamaño conocido")
            << "tres" << true
            << "^Extrayendo: 2 registros \\(66 %\\), 2 documentos, 0\\.2 MiB, [0-9.]+ registros/s, "
               "0:0[0-9] \\(Esc para detener\\)$"
            << "^Resumen: 3 registros en [0-9.]+ s \\([0-9.]+ registros/s\\); extraídos: 2, "
               "reemplazados: 0, no reemplazados: 0, sin documento: 1, fallidos: 0; copias hechas: "
               "0, copias fallidas: 0, sin carpeta asignada: 3; escritos: 0\\.2 MiB$"
            << 3;
    }

    void progresoEnLaBarraDeEstado()
    {
        QFETCH(QString, grupo);
        QFETCH(bool, hastaElUltimo);
        QFETCH(QString, enCurso);
        QFETCH(QString, resumen);
        QFETCH(int, registrosEjecucion);
        auto v = nuevaVentana();
        abrir(*v, grupo);
        if (hastaElUltimo)
            v->tcConsulta.last();
        QCOMPARE(v->tcConsulta.totalRegistros().has_value(), hastaElUltimo);
        QStringList vistos;
        int escritos = 0;
        ficheros_->alEscribir = [&](const QString &) {
            if (++escritos != 2)
                return;
            QMetaObject::invokeMethod(this, [&] { vistos << v->bePanel0->text(); },
                                      Qt::QueuedConnection);
            QThread::msleep(2 * VentanaOcupada::intervaloRepintadoMs);
        };
        pulsarExtraerTodos(*v);
        ficheros_->alEscribir = nullptr;
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(vistos.size(), 1);
        QVERIFY2(QRegularExpression(enCurso).match(vistos.first()).hasMatch(), qPrintable(vistos.first()));
        QVERIFY2(QRegularExpression(resumen).match(v->bePanel0->text()).hasMatch(),
                 qPrintable(v->bePanel0->text()));
        // Two lines a record, and nothing else.
        QCOMPARE(v->txtLog->texto().numeroLineas(), 1 + 2 * registrosEjecucion);
        // Repaints and focus changes leave it; the next action clears it.
        QCoreApplication::processEvents();
        QVERIFY(!v->bePanel0->text().isEmpty());
        falsos_->esperarGuardarFichero(nombrePropuesto, QString());
        QTest::mouseClick(v->bGuardarLog, Qt::LeftButton);
        QCOMPARE(v->bePanel0->text(), QString());
        QVERIFY(v->close());
    }

    // During a run the user can open the log page and scroll it; every other control is
    // disabled, the run neither switches pages nor scrolls the pane, and all is back after it.
    void logAbiertoDuranteLaEjecucion()
    {
        auto v = nuevaVentana();
        // Enough lines before the run for the pane to scroll, the last without a break.
        QStringList antes;
        for (int i = 0; i < 200; ++i)
            antes << QStringLiteral("línea %1").arg(i);
        v->txtLog->ponerTexto(antes.join(QLatin1Char('\n')));
        abrir(*v, "muchos");
        QTabBar *pestanas = v->tab->tabBar();
        const int indiceLog = v->tab->indexOf(v->tabLog);
        bool paginaLog = false;
        bool otrosDesactivados = false;
        int posicionUsuario = -1;
        int escritos = 0;
        ficheros_->alEscribir = [&](const QString &) {
            if (++escritos == 2) {
                encolarClic(pestanas, pestanas->tabRect(indiceLog).center());
                QMetaObject::invokeMethod(
                    this,
                    [&] {
                        paginaLog = v->tab->currentWidget() == v->tabLog;
                        otrosDesactivados = !v->bEjecutarSQL->isEnabled() && !v->txtSQL->isEnabled()
                                            && !v->tabla->isEnabled() && !v->bGuardarLog->isEnabled()
                                            && v->txtLog->soloLectura();
                        QTest::keyClick(v->txtLog, Qt::Key_PageDown);
                        posicionUsuario = v->txtLog->verticalScrollBar()->value();
                    },
                    Qt::QueuedConnection);
                QThread::msleep(2 * VentanaOcupada::intervaloRepintadoMs);
            }
        };
        pulsarExtraerTodos(*v);
        ficheros_->alEscribir = nullptr;
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QVERIFY(paginaLog);
        QVERIFY(otrosDesactivados);
        QVERIFY(posicionUsuario > 0);
        QCOMPARE(v->tab->currentWidget(), v->tabLog);
        QCOMPARE(v->txtLog->verticalScrollBar()->value(), posicionUsuario);
        QCOMPARE(v->txtLog->texto().numeroLineas(), 200 + 2 * registrosMuchos);
        QVERIFY(v->bEjecutarSQL->isEnabled());
        QVERIFY(v->txtSQL->isEnabled());
        QVERIFY(v->bGuardarLog->isEnabled());
        QVERIFY(!v->txtLog->soloLectura());
        comprobarVentanaNormal(*v);
        QVERIFY(v->close());
    }

    // Closing during a run and answering Yes stops it after the document in hand and closes
    // the window, saving as any close does.
    void cerrarDuranteLaEjecucion()
    {
        auto v = nuevaVentana();
        abrir(*v, "muchos");
        int escritos = 0;
        ficheros_->alEscribir = [&](const QString &) {
            if (++escritos != 3)
                return;
            falsos_->esperarPregunta(textoDetenerParaCerrar(), true);
            QMetaObject::invokeMethod(v.get(), [&] { v->close(); }, Qt::QueuedConnection);
            QThread::msleep(2 * VentanaOcupada::intervaloRepintadoMs);
        };
        pulsarExtraerTodos(*v);
        ficheros_->alEscribir = nullptr;
        QTRY_VERIFY(!v->isVisible());
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(escritos, 3);
        QCOMPARE(entradas(r("/destino")).size(), 3);
        QVERIFY(QFile::exists(temporal_->filePath(QStringLiteral("programa/tolvenir.INI"))));
    }

    // Clicks and keys that come while a run works reach nothing but the page tabs and the log
    // pane (which stays unchanged), neither while it works nor once it has ended; a close
    // answered No goes on; the window does repaint meanwhile and shows the lines so far.
    void entradaIgnoradaDuranteLaEjecucion()
    {
        auto v = nuevaVentana();
        abrir(*v, "tres");
        int clicsEjecutar = 0;
        int clicsTodos = 0;
        connect(v->bEjecutarSQL, &QPushButton::clicked, this, [&] { ++clicsEjecutar; });
        connect(v->bExtraerTodos, &QPushButton::clicked, this, [&] { ++clicsTodos; });

        const auto tocarTodo = [&] {
            encolarClic(v->bEjecutarSQL);
            encolarClic(v->bExtraerTodos);
            encolarClic(v->opReemplazar);
            encolarTecla(v->txtRuta, Qt::Key_X, QStringLiteral("x"));
            encolarTecla(v->txtLog, Qt::Key_Z, QStringLiteral("z"));
        };
        int escritos = 0;
        int escritosAlRepintar = 0;
        bool cerrada = true;
        QString logDuranteLaEjecucion;
        ficheros_->alEscribir = [&](const QString &) {
            if (++escritos == 1) {
                // Delivered at the repaint after this record.
                tocarTodo();
                // Closing asks whether to stop; No goes on.
                falsos_->esperarPregunta(textoDetenerParaCerrar(), false);
                QMetaObject::invokeMethod(
                    v.get(), [&] { cerrada = v->close(); }, Qt::QueuedConnection);
                QMetaObject::invokeMethod(
                    this,
                    [&] {
                        escritosAlRepintar = escritos;
                        logDuranteLaEjecucion = v->txtLog->textoCompleto();
                    },
                    Qt::QueuedConnection);
                // Straight to the controls, as a test tool or an input method would.
                QTest::keyClicks(v->txtRuta, QStringLiteral("abc"));
                QTest::mouseClick(v->bEjecutarSQL, Qt::LeftButton);
                // Long enough for a repaint after this record.
                QThread::msleep(2 * VentanaOcupada::intervaloRepintadoMs);
            } else {
                // Still queued when the run ends.
                tocarTodo();
            }
        };
        pulsarExtraerTodos(*v);
        ficheros_->alEscribir = nullptr;
        QCOMPARE(falsos_->fallos().join(QLatin1Char('\n')), QString());
        QCOMPARE(escritos, 2);
        // Between the first record and the second, the pane showing the first one's lines.
        QCOMPARE(escritosAlRepintar, 1);
        QCOMPARE(logDuranteLaEjecucion, QStringLiteral("EXTRAÍDO - /destino/a.pdf\n"
                                                       "ERROR AL COPIAR - /destino/a.pdf EN \n"));
        QVERIFY(!cerrada);
        QVERIFY(v->isVisible());
        comprobarVentanaNormal(*v);

        QCoreApplication::processEvents();
        QCOMPARE(clicsEjecutar, 0);
        QCOMPARE(clicsTodos, 1);  // the test's own click
        QVERIFY(!v->opReemplazar->isChecked());
        QCOMPARE(v->txtRuta->text(), QStringLiteral("/destino"));
        QCOMPARE(v->txtLog->texto().numeroLineas(), 7);

        // The same input after the run does reach the window.
        encolarClic(v->opReemplazar);
        encolarTecla(v->txtRuta, Qt::Key_X, QStringLiteral("x"));
        QCoreApplication::processEvents();
        QVERIFY(v->opReemplazar->isChecked());
        QCOMPARE(v->txtRuta->text(), QStringLiteral("/destinox"));
        QVERIFY(v->close());
    }
};

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    configurarOdbc();
    // The window on each database through the engine its data source gets.
    int fallos = 0;
    for (const Motor motor : {Motor{Base::sqlite, false}, Motor{Base::postgres, false}}) {
        PruebaExtraccionVentana prueba(motor);
        fallos += QTest::qExec(&prueba, argc, argv);
    }
    return fallos;
}

#include "pruebaExtraccionVentana.moc"
