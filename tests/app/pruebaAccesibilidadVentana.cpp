// A screen reader keeps reading the window over the accessibility bus during a long
// "Ext. Todos": every question gets its answer before the reader would give up, and the answers
// follow the run's progress in the status bar. The real window runs on the xcb platform under
// Xvfb (the offscreen platform has no accessibility bridge), with the accessibility bus of the
// test's D-Bus session; the reader asks from a thread and a connection of its own.

#include "DialogosFalsos.h"
#include "UnidadMenuPrincipal.h"
#include "clienteAccesible.h"
#include "opcionesExtraccion.h"
#include "rutasPrograma.h"
#include "comun/entornoOdbcPruebas.h"
#include "comun/ficherosPrueba.h"
#include "comun/serviciosEnRaiz.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Far more records than the run gets through before the reader stops it: with the bridge
// on, the window extracts some 10,000 of these a second on a loaded machine.
constexpr int registros = 200000;
// Readings of the status bar during the run before the reader presses Escape: the window
// handles its events every tenth of a second or so, so about three seconds of the run.
constexpr int lecturasEnCurso = 30;

// The child indices from the application's accessible object down to control's.
QList<int> indicesHasta(QWidget *control)
{
    QList<int> indices;
    QAccessibleInterface *objeto = QAccessible::queryAccessibleInterface(control);
    while (QAccessibleInterface *padre = objeto->parent()) {
        indices.prepend(padre->indexOfChild(objeto));
        objeto = padre;
    }
    return indices;
}

// This program among the applications the registry lists; empty while it is not there yet.
ObjetoAccesible buscarAplicacion(ClienteAccesible &cliente, QString &error)
{
    error.clear();
    const QList<ObjetoAccesible> aplicaciones = cliente.hijos(ClienteAccesible::registro(), error);
    for (const ObjetoAccesible &aplicacion : aplicaciones)
        if (cliente.nombre(aplicacion, error) == QCoreApplication::applicationName())
            return aplicacion;
    if (error.isEmpty())
        error = QStringLiteral("the registry lists no application named ") + QCoreApplication::applicationName();
    return {};
}

void pulsarEscape(QWidget *ventana)
{
    QCoreApplication::postEvent(ventana, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(ventana, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

} // namespace

class PruebaAccesibilidadVentana : public QObject {
    Q_OBJECT

    QString direccion_;
    QTemporaryDir temporal_;

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QString error;
        direccion_ = direccionBusAccesible(error);
        if (direccion_.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no accessibility bus could be started (") + error + ")"));
        const QString base = carpetaOdbc()->filePath(QStringLiteral("largo.db"));
        escribirFicherosOdbc(driversOdbc(),
                             "[tolvenir_accesible]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(base) + "\n");
        QVERIFY2(ejecutarEnSqlite(base,
                                  QStringLiteral("CREATE TABLE docs (nombre TEXT, doc BLOB);\n"
                                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                                 "FROM n WHERE i < %1) INSERT INTO docs "
                                                 "SELECT printf('d%06d.pdf', i), CAST('documento ' || i AS BLOB) "
                                                 "FROM n;\n")
                                      .arg(registros),
                                  error),
                 qPrintable(error));
    }

    // The reader stops the run with Escape after its readings; the window then ends the run
    // normally, and still answers.
    void respondeDuranteExtraerTodos()
    {
        const QString raiz = temporal_.filePath(QStringLiteral("raiz"));
        QVERIFY(QDir().mkpath(raiz + "/destino"));
        QVERIFY(QDir().mkpath(temporal_.filePath(QStringLiteral("programa"))));
        auto dialogos = std::make_shared<DialogosFalsos>();
        auto ficheros = std::make_shared<ServiciosEnRaiz>(raiz);
        TformMenuPrincipal v(RutasPrograma::desdeEjecutable(temporal_.filePath(QStringLiteral("programa/tolvenir"))),
                             dialogos, ficheros);
        v.txtNombreCampoCLOB->setText(QStringLiteral("doc"));
        v.txtNombreCampoDocumento->setText(QStringLiteral("nombre"));
        v.txtRuta->setText(QStringLiteral("/destino"));
        v.opReemplazar->setChecked(false);
        v.opSepararDocumentos->setChecked(false);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.bd.conectar({"u", "", "tolvenir_accesible", "largo", "1000000"}, {});
        v.tcConsulta.abrir(v.bd, QStringLiteral("SELECT nombre, doc FROM docs"));
        v.tcConsulta.first();

        // Found as a screen reader finds it; this thread answers while it waits.
        ClienteAccesible buscador(direccion_, QStringLiteral("buscador"), QDBus::BlockWithGui);
        QString error;
        ObjetoAccesible etiqueta;
        QTRY_VERIFY2_WITH_TIMEOUT(!(etiqueta = buscarAplicacion(buscador, error)).bus.isEmpty(),
                                  qPrintable(error), 30000);
        const QList<int> indices = indicesHasta(v.bePanel0);
        for (int i = 0; i < indices.size(); ++i) {
            error.clear();
            etiqueta = buscador.hijo(etiqueta, indices[i], error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            if (i == 0)
                QCOMPARE(buscador.nombre(etiqueta, error), v.windowTitle());
        }

        // The reader starts with the run's first document, and reads until the status bar
        // shows something else than the run's progress: after Escape, where the run stopped.
        QStringList leidas;
        QString fallo;
        std::atomic<bool> terminado = false;
        std::atomic<bool> parar = false;
        std::thread lector;
        const auto alSalir = qScopeGuard([&] {
            parar = true;
            if (lector.joinable())
                lector.join();
        });
        const auto leer = [&] {
            ClienteAccesible cliente(direccion_, QStringLiteral("lector"), QDBus::Block);
            int enCurso = 0;
            while (!parar) {
                const QString texto = cliente.nombre(etiqueta, fallo);
                if (!fallo.isEmpty()) {
                    pulsarEscape(&v);
                    break;
                }
                leidas << texto;
                if (!texto.startsWith(QStringLiteral("Extrayendo: ")))
                    break;
                if (++enCurso == lecturasEnCurso)
                    pulsarEscape(&v);
            }
            terminado = true;
        };
        int escritos = 0;
        ficheros->alEscribir = [&](const QString &) {
            if (++escritos == 1)
                lector = std::thread(leer);
        };
        dialogos->esperarPregunta(textoConfirmarExtraerTodos(), true);
        QTest::mouseClick(v.bExtraerTodos, Qt::LeftButton);
        ficheros->alEscribir = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(terminado, 10000);
        lector.join();

        QVERIFY2(fallo.isEmpty(), qPrintable(QStringLiteral("after %1 answers: %2").arg(leidas.size()).arg(fallo)));
        QCOMPARE(dialogos->fallos().join(QLatin1Char('\n')), QString());
        // Every reading during the run names the records done so far, never fewer than the
        // one before, and they move on; from Escape on, the run says it is stopping.
        const QRegularExpression progreso(QStringLiteral(
            "^Extrayendo: (\\d+) registros, \\d+ documentos, .* "
            "\\((Esc para detener|deteniendo tras el documento en curso)\\)$"));
        QVERIFY2(leidas.size() > lecturasEnCurso, qPrintable(leidas.join(QLatin1Char('\n'))));
        QList<int> hechos;
        for (int i = 0; i + 1 < leidas.size(); ++i) {
            const QRegularExpressionMatch m = progreso.match(leidas[i]);
            QVERIFY2(m.hasMatch(), qPrintable(leidas[i]));
            // Escape, sent before the question that follows it, is handled before it too.
            QVERIFY2((m.captured(2) == QStringLiteral("Esc para detener")) == (i < lecturasEnCurso),
                     qPrintable(QStringLiteral("reading %1: %2").arg(i).arg(leidas[i])));
            hechos << m.captured(1).toInt();
        }
        QVERIFY(std::is_sorted(hechos.cbegin(), hechos.cend()));
        QVERIFY2(hechos.first() < hechos.last(), qPrintable(leidas.join(QLatin1Char('\n'))));
        // Stopped by Escape, not at the end of the data, after the document in hand.
        QVERIFY2(leidas.last().startsWith(QStringLiteral("Detenida tras el registro %1. ").arg(escritos)),
                 qPrintable(leidas.last()));
        QCOMPARE(leidas.last(), v.bePanel0->text());
        QVERIFY(escritos < registros);
        QCOMPARE(entradas(raiz + "/destino").size(), escritos);
        QVERIFY(!v.extrayendo);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!v.tcConsulta.controlesDesactivados());
        QVERIFY(v.close());
    }
};

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    PruebaAccesibilidadVentana prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "pruebaAccesibilidadVentana.moc"
