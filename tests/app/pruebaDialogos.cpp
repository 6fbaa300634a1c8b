// The real boxes and dialogs behind the window's Dialogos interface.
#include "DialogoLogin.h"
#include "DialogosQt.h"
#include "UnidadMenuPrincipal.h"
#include "opcionesExtraccion.h"
#include "rutasPrograma.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// What a modal box looked like when it came up.
struct VistaCaja {
    QString titulo;
    QString texto;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    // Labels are kept as the buttons hold them, mnemonic ampersand included, so a Yes button is
    // noted as "&Yes" and not "Yes".
    QStringList botones;
    QString porDefecto;
    QString escape;
};

// Runs accion on the modal dialog of type T as soon as it is up (polled from its own modal loop).
template <typename T>
void cuandoAparezca(const std::function<void(T *)> &accion)
{
    // Call this before the dialog is opened: the opening call blocks in its own modal loop, and
    // only the timer's ticks get in there. The timer lives on the heap without a parent because
    // this function returns before the dialog exists. Each call serves one dialog, so a test that
    // opens two must call it twice.
    auto *temporizador = new QTimer;
    temporizador->setInterval(10);
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, accion] {
        // The cast gives null both when nothing modal is up and when the modal widget is of
        // another type; in either case the next tick, 10 ms later, looks again.
        auto *dialogo = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialogo)
            return;
        // Stopped before accion runs, because accion may process events and another tick would
        // then answer the same dialog twice. deleteLater is needed since this lambda belongs to
        // the timer, and deleting it here would destroy the lambda while it is running.
        temporizador->stop();
        temporizador->deleteLater();
        accion(dialogo);
    });
    temporizador->start();
}

// Notes how the box looks and answers it with accion. The box is always closed, so a
// failing check cannot leave a test hanging.
void responderCaja(VistaCaja &vista, const std::function<void(QMessageBox *)> &accion)
{
    // accion is copied because the caller's temporary is gone by the time the box appears. vista
    // is held by reference, so it has to outlive the box; the tests declare it in the same slot
    // that makes the blocking call.
    cuandoAparezca<QMessageBox>([&vista, accion](QMessageBox *caja) {
        vista.titulo = caja->windowTitle();
        vista.texto = caja->text();
        vista.icono = caja->icon();
        for (QAbstractButton *b : caja->buttons())
            vista.botones << b->text();
        // A box without a default or escape button leaves an empty string here, which then fails
        // the comparison with the expected label instead of dereferencing null.
        vista.porDefecto = caja->defaultButton() ? caja->defaultButton()->text() : QString();
        vista.escape = caja->escapeButton() ? caja->escapeButton()->text() : QString();
        accion(caja);
        // If accion's key already closed the box, its result must stand, so done is called only
        // while the box is still visible.
        if (caja->isVisible())
            caja->done(QMessageBox::Cancel);
    });
}

void pulsarTecla(QMessageBox *caja, Qt::Key tecla)
{
    QTest::keyClick(caja, tecla);
}

} // namespace

// A slot with a _data partner runs once per row of that table, and the others run once. Tests of
// blocking boxes share one order: arm the helper, make the call that blocks, then check what was
// noted while the box was up.
class PruebaDialogos : public QObject {
    Q_OBJECT

private slots:
    void textoCajaError_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("mostrado");
        // These rows pin down when a full stop is added: after a final letter, digit or slash, as
        // in "Error 42" to "Error 42.". Text ending in a full stop, bracket, quote, hyphen or
        // exclamation mark stays as it is.
        QTest::newRow("letra") << QStringLiteral("'abc' is not a valid integer value")
                               << QStringLiteral("'abc' is not a valid integer value.");
        QTest::newRow("cifra") << QStringLiteral("Error 42") << QStringLiteral("Error 42.");
        QTest::newRow("punto") << QStringLiteral("Hecho.") << QStringLiteral("Hecho.");
        QTest::newRow("barra, tras el punto") << QStringLiteral("C:/datos/") << QStringLiteral("C:/datos/.");
        QTest::newRow("paréntesis") << QStringLiteral("sign (\"=\")") << QStringLiteral("sign (\"=\")");
        QTest::newRow("comilla") << QStringLiteral("Cannot connect to database 'x'")
                                 << QStringLiteral("Cannot connect to database 'x'");
        QTest::newRow("guion") << QStringLiteral("a -") << QStringLiteral("a -");
        QTest::newRow("exclamación") << QStringLiteral("Fin!") << QStringLiteral("Fin!");
        // The accented í counts as a letter, so a test for plain ASCII letters alone would break
        // this row.
        QTest::newRow("acento") << QStringLiteral("Cancelado por el usuario: sí")
                                << QStringLiteral("Cancelado por el usuario: sí.");
        // Empty text stays empty: there is no last character to look at, and a lone full stop must
        // not appear.
        QTest::newRow("vacío") << QString() << QString();
    }

    void textoCajaError()
    {
        QFETCH(QString, mensaje);
        QFETCH(QString, mostrado);
        // The leading :: is required, because inside the class the plain name finds this slot,
        // which takes no argument, and hides the free function.
        QCOMPARE(::textoCajaError(mensaje), mostrado);
    }

    void cajaDeError()
    {
        DialogosQt dialogos;
        VistaCaja vista;
        responderCaja(vista, [](QMessageBox *caja) { pulsarTecla(caja, Qt::Key_Escape); });
        dialogos.error(QStringLiteral("Cannot create file /x/sql.txt."));
        QCOMPARE(vista.titulo, QStringLiteral("Tolvenir"));
        QCOMPARE(vista.texto, QStringLiteral("Cannot create file /x/sql.txt."));
        QCOMPARE(vista.icono, QMessageBox::Critical);
        QCOMPARE(vista.botones, QStringList{QStringLiteral("OK")});
        QCOMPARE(vista.porDefecto, QStringLiteral("OK"));
        QCOMPARE(vista.escape, QStringLiteral("OK"));
    }

    void mensajes_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("icono");
        // The enum values travel as int, which QtTest columns accept without a metatype
        // declaration; the test casts tipo back before the call.
        QTest::newRow("aviso") << int(TipoMensaje::Warning) << QStringLiteral("Warning")
                               << int(QMessageBox::Warning);
        QTest::newRow("información") << int(TipoMensaje::Information) << QStringLiteral("Information")
                                     << int(QMessageBox::Information);
    }

    void mensajes()
    {
        QFETCH(int, tipo);
        QFETCH(QString, titulo);
        QFETCH(int, icono);
        DialogosQt dialogos;
        VistaCaja vista;
        responderCaja(vista, [](QMessageBox *caja) { pulsarTecla(caja, Qt::Key_Return); });
        dialogos.mensaje(TipoMensaje(tipo), QStringLiteral("No hay ninguna consulta activa"));
        QCOMPARE(vista.titulo, titulo);
        QCOMPARE(vista.texto, QStringLiteral("No hay ninguna consulta activa"));
        QCOMPARE(int(vista.icono), icono);
        QCOMPARE(vista.botones, QStringList{QStringLiteral("OK")});
        QCOMPARE(vista.escape, QStringLiteral("OK"));
    }

    void pregunta_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("respuesta");
        QTest::newRow("Intro: el botón por defecto") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        // The column holds only the key. The test adds the Alt modifier for this row, since N acts
        // as the mnemonic of "&No".
        QTest::newRow("Alt+N") << int(Qt::Key_N) << false;
    }

    void pregunta()
    {
        QFETCH(int, tecla);
        QFETCH(bool, respuesta);
        DialogosQt dialogos;
        VistaCaja vista;
        responderCaja(vista, [tecla](QMessageBox *caja) {
            if (tecla == Qt::Key_N)
                QTest::keyClick(caja, Qt::Key_N, Qt::AltModifier);
            else
                pulsarTecla(caja, Qt::Key(tecla));
        });
        // The call blocks inside the comparison until the armed helper presses the key, so vista
        // is already filled when the checks below read it.
        QCOMPARE(dialogos.pregunta(QStringLiteral("¿Desea continuar?")), respuesta);
        QCOMPARE(vista.titulo, QStringLiteral("Confirm"));
        QCOMPARE(vista.icono, QMessageBox::Question);
        QCOMPARE(vista.botones, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        QCOMPARE(vista.porDefecto, QStringLiteral("&Yes"));
        QCOMPARE(vista.escape, QStringLiteral("&No"));
    }

    void filtrosDeFicheros()
    {
        // The input is label and pattern pairs split by "|", so four pieces give two filters. Each
        // pattern is put in brackets after its label, even if the label already shows one, and
        // "*.*" becomes "*", which also matches names without a dot.
        QCOMPARE(filtrosQt(QStringLiteral(
                     "Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*")),
                 (QStringList{QStringLiteral("Archivos de texto (*.txt) (*.txt)"),
                              QStringLiteral("Todos los archivos (*.*) (*)")}));
    }

    void login_data()
    {
        QTest::addColumn<QString>("usuarioInicial");
        QTest::addColumn<QString>("conFoco");
        // Focus goes to the first field still to be filled: the user name when it is empty, the
        // password when a user is given.
        QTest::newRow("sin usuario") << QString() << QStringLiteral("txtUsuario");
        QTest::newRow("con usuario") << QStringLiteral("scott") << QStringLiteral("txtContrasena");
    }

    void login()
    {
        QFETCH(QString, usuarioInicial);
        QFETCH(QString, conFoco);
        DialogoLogin dialogo(QStringLiteral("Nombre de la base"), usuarioInicial);
        // open returns at once, unlike exec, so the test can inspect the dialog directly and needs
        // no polling helper.
        dialogo.open();
        QTRY_VERIFY(dialogo.isVisible());
        QCOMPARE(dialogo.windowTitle(), QStringLiteral("Database Login"));
        QStringList etiquetas;
        for (QLabel *l : dialogo.findChildren<QLabel *>())
            etiquetas << l->text();
        QVERIFY(etiquetas.contains(QStringLiteral("Database:")));
        QVERIFY(etiquetas.contains(QStringLiteral("Nombre de la base")));
        QVERIFY(etiquetas.contains(QStringLiteral("&User Name:")));
        QVERIFY(etiquetas.contains(QStringLiteral("&Password:")));

        auto *usuario = dialogo.findChild<QLineEdit *>(QStringLiteral("txtUsuario"));
        auto *contrasena = dialogo.findChild<QLineEdit *>(QStringLiteral("txtContrasena"));
        auto *aceptar = dialogo.findChild<QPushButton *>(QStringLiteral("bAceptar"));
        auto *cancelar = dialogo.findChild<QPushButton *>(QStringLiteral("bCancelar"));
        // The four pointers are checked before use; QVERIFY leaves the test when one is null.
        QVERIFY(usuario && contrasena && aceptar && cancelar);
        QCOMPARE(usuario->text(), usuarioInicial);
        QCOMPARE(aceptar->text(), QStringLiteral("&OK"));
        QVERIFY(aceptar->isDefault());
        QCOMPARE(cancelar->text(), QStringLiteral("Cancel"));
        QCOMPARE(contrasena->echoMode(), QLineEdit::Password);
        QCOMPARE(contrasena->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, contrasena),
                 int('*'));
        // Focus settles through the event loop, hence the retrying comparison; no focus widget
        // counts as an empty name.
        QTRY_COMPARE(dialogo.focusWidget() ? dialogo.focusWidget()->objectName() : QString(), conFoco);

        // Forty characters are typed and 31 must remain, the limit of both fields. The user field
        // is cleared first, or the row with "scott" would keep those five letters and fail the
        // comparison.
        const QString largo(40, QLatin1Char('x'));
        usuario->clear();
        QTest::keyClicks(usuario, largo);
        QTest::keyClicks(contrasena, largo);
        QCOMPARE(usuario->text(), QString(31, QLatin1Char('x')));
        QCOMPARE(contrasena->text(), QString(31, QLatin1Char('x')));

        QTest::keyClick(&dialogo, Qt::Key_Escape);
        QTRY_VERIFY(!dialogo.isVisible());
        QCOMPARE(dialogo.result(), int(QDialog::Rejected));
    }

    void cajasCentradas_data()
    {
        QTest::addColumn<QString>("caja");  // the box, or the window's button that brings it up
        QTest::addColumn<QString>("texto");
        QTest::newRow("confirmación de Ext. Todos") << "pregunta" << textoConfirmarExtraerTodos();
        // For rows naming a button, texto is what a freshly built window is expected to show on a
        // click. For "pregunta", "aviso" and "error" it is the text handed to the box.
        QTest::newRow("Ext. Actual sin datos") << "bExtraerActual"
                                               << textoAvisoActual(AvisoExtraccion::sinDatos, {});
        QTest::newRow("Ext. Todos sin datos") << "bExtraerTodos"
                                              << textoAvisoTodos(AvisoExtraccion::sinDatos, {});
        QTest::newRow("aviso corto") << "aviso" << "No hay ninguna consulta activa";
        QTest::newRow("error largo")
            << "error"
            << QStringLiteral("ERROR:  relation \"documentos_del_expediente_historico\" does not exist "
                              "LINE 1: SELECT nombre, documento FROM documentos_del_expediente_historico.");
    }

    // Every box stands in the middle of the screen once it is laid out, also when its text
    // wraps; a second run of this test does it at 1.5 times the scale (QT_SCALE_FACTOR).
    void cajasCentradas()
    {
        QFETCH(QString, caja);
        QFETCH(QString, texto);
        // The window gets paths derived from a file name in an empty temporary folder, which keeps
        // the test away from a real installation. Declared before ventana, the folder is removed
        // only after the window is destroyed.
        QTemporaryDir carpeta;
        QVERIFY(carpeta.isValid());
        TformMenuPrincipal ventana(
            RutasPrograma::desdeEjecutable(carpeta.filePath(QStringLiteral("tolvenir"))));
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));

        QString visto;
        QPoint centroCaja, centroPantalla;
        cuandoAparezca<QMessageBox>([&](QMessageBox *mostrada) {
            visto = mostrada->text();
            // The box is measured with its window frame, against the screen area left free by
            // panels and taskbars.
            centroCaja = mostrada->frameGeometry().center();
            centroPantalla = mostrada->screen()->availableGeometry().center();
            mostrada->done(QMessageBox::Cancel);
        });
        DialogosQt dialogos(&ventana);
        if (caja == QLatin1String("pregunta"))
            dialogos.pregunta(texto);
        else if (caja == QLatin1String("aviso"))
            dialogos.mensaje(TipoMensaje::Warning, texto);
        else if (caja == QLatin1String("error"))
            dialogos.error(texto);
        else
            QTest::mouseClick(ventana.findChild<QPushButton *>(caja), Qt::LeftButton);
        // This must come before the distance check: if no box appeared, both points would still be
        // (0, 0) and their distance of 0 would pass.
        QTRY_COMPARE(visto, texto);
        // Two pixels in total, horizontal plus vertical, are allowed for integer rounding of the
        // centres: (961, 539) against (960, 540) gives 2 and passes, (962, 541) gives 3 and fails.
        QVERIFY2((centroCaja - centroPantalla).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centre (%1, %2), screen centre (%3, %4)")
                                .arg(centroCaja.x())
                                .arg(centroCaja.y())
                                .arg(centroPantalla.x())
                                .arg(centroPantalla.y())));
    }

    // The seam's login: OK returns what was typed, Cancel returns nothing.
    void loginPorLaInterfaz()
    {
        DialogosQt dialogos;
        // Only the password is typed, as the user name comes prefilled from the login call; Return
        // then triggers the default OK button.
        cuandoAparezca<DialogoLogin>([](DialogoLogin *dialogo) {
            QTest::keyClicks(dialogo->findChild<QLineEdit *>(QStringLiteral("txtContrasena")),
                             QStringLiteral("tiger"));
            QTest::keyClick(dialogo, Qt::Key_Return);
        });
        const auto datos = dialogos.login(QStringLiteral("base"), QStringLiteral("scott"));
        QVERIFY(datos);
        QCOMPARE(datos->first, QStringLiteral("scott"));
        QCOMPARE(datos->second, QStringLiteral("tiger"));

        // The first helper stopped after its one dialog, so the second login needs its own, armed
        // before the call.
        cuandoAparezca<DialogoLogin>(
            [](DialogoLogin *dialogo) { QTest::keyClick(dialogo, Qt::Key_Escape); });
        QVERIFY(!dialogos.login(QStringLiteral("base"), QString()));
    }
};

// The macro supplies main with the application object that widgets need. The moc include after it
// is required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(PruebaDialogos)
#include "pruebaDialogos.moc"
