// One window per settings folder: a second start of the real program on the folder of a
// window that is open shows that window and ends, writing nothing; another folder, or the
// same one once the window has closed, opens a window of its own.
#include "DialogosFalsos.h"
#include "UnidadMenuPrincipal.h"
#include "instanciaUnica.h"
#include "rutasPrograma.h"
#include "comun/ficherosPrueba.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class PruebaInstanciaUnica : public QObject {
    Q_OBJECT

    // The program copied into carpeta, so that its settings lie there.
    static QString programaEn(const QString &carpeta)
    {
        const QString programa = carpeta + QStringLiteral("/tolvenir");
        if (!QFile::exists(programa) && !QFile::copy(QStringLiteral(TOLVENIR_VENTANA), programa))
            qFatal("cannot copy the program");
        return programa;
    }

    // Starts the program and waits for it to end, handling this process's events meanwhile.
    static int arrancar(const QString &programa, bool &termino)
    {
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(entorno);
        p.start(programa, {});
        termino = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
        if (!termino) {
            p.kill();
            p.waitForFinished();
        }
        return p.exitCode();
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void segundoArranqueMuestraLaVentana()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString programa = programaEn(tmp.path());
        const RutasPrograma rutas = RutasPrograma::desdeEjecutable(programa);
        InstanciaUnica instancia(rutas.carpetaAjustes());
        QVERIFY(instancia.primera());
        auto falsos = std::make_shared<DialogosFalsos>();
        TformMenuPrincipal ventana(rutas, falsos);
        int pedidas = 0;
        instancia.alPedirVentana([&] {
            ++pedidas;
            traerAlFrente(ventana);
        });
        ventana.showMinimized();
        const QStringList antes = entradas(tmp.path());

        bool termino = false;
        QCOMPARE(arrancar(programa, termino), 0);
        QVERIFY(termino);
        QTRY_COMPARE(pedidas, 1);
        QVERIFY(!ventana.isMinimized());
        QVERIFY(ventana.isVisible());
        // The second start wrote nothing: the open window's settings stand.
        QCOMPARE(entradas(tmp.path()), antes);
        QCOMPARE(falsos->fallos(), QStringList());
    }

    // The window of another folder, or of this one once the first is gone, is a first one.
    void otraCarpetaOVentanaCerrada()
    {
        QTemporaryDir una;
        QTemporaryDir otra;
        const QString carpetaUna = RutasPrograma::desdeEjecutable(programaEn(una.path())).carpetaAjustes();
        const QString carpetaOtra = RutasPrograma::desdeEjecutable(programaEn(otra.path())).carpetaAjustes();
        auto primera = std::make_unique<InstanciaUnica>(carpetaUna);
        QVERIFY(primera->primera());
        QVERIFY(InstanciaUnica(carpetaOtra).primera());
        QVERIFY(!InstanciaUnica(carpetaUna).primera());
        primera.reset();
        QVERIFY(InstanciaUnica(carpetaUna).primera());
    }
};

QTEST_MAIN(PruebaInstanciaUnica)
#include "pruebaInstanciaUnica.moc"
