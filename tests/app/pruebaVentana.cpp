// The real main window: start, close, settings round trip, controls and focus order.
#include "DialogosFalsos.h"
#include "NavegadorDatos.h"
#include "CajaConsulta.h"
#include "CajaTextoGrande.h"
#include "UnidadMenuPrincipal.h"
#include "accesosIni.h"
#include "almacenContrasena.h"
#include "rutasPrograma.h"
#include "comun/ficherosPrueba.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The three files the close writes, in its order, with the error each gives.
static QList<std::pair<QString, QString>> ficherosDelCierre()
{
    // The order matters: ficheroQueNoSePuedeEscribir() lists the same three names in the same
    // order to know which files come after the blocked one, so a file added here must be added
    // there too. The %1 stays open in the table because each row runs in a temporary folder of its
    // own; the tests fill it with the full path.
    return {{QStringLiteral("asignacion.txt"), QStringLiteral("Cannot create file %1.")},
            {QStringLiteral("sql.txt"), QStringLiteral("Cannot create file %1.")},
            {QStringLiteral("tolvenir.INI"), QStringLiteral("Unable to write to %1.")}};
}

// Qt Test runs init() before and cleanup() after every data row, so a row has a fresh folder,
// paths that point into it and new fake dialogs. Tests write files into that folder first, build a
// window that reads them, act on it, and then look at the files the close left. An expected dialog
// is announced to falsos before the action that raises it, since the answer is needed while the
// window is still inside that action.
class PruebaVentana : public QObject {
    Q_OBJECT

private:
    // Replaced by init(), which destroys the previous QTemporaryDir and with it the folder on
    // disk; the files of a row therefore last until the next row starts.
    std::unique_ptr<QTemporaryDir> carpeta;
    // The empty path merely gives the member a value until init() sets the real one; a test uses
    // the paths init() worked out.
    RutasPrograma rutas = RutasPrograma::desdeEjecutable(QString());
    std::shared_ptr<DialogosFalsos> falsos;

    // The window shares falsos with the test, so expectations can still be added once it exists.
    // Calling this again within a test plays the next start of the program: the new window finds
    // what the earlier one left in the folder.
    std::unique_ptr<TformMenuPrincipal> nuevaVentana()
    {
        return std::make_unique<TformMenuPrincipal>(rutas, falsos);
    }

    // Adds no separator of its own, so it relies on carpetaEjecutable() ending in one.
    QString rutaJunto(const QString &nombre) const { return rutas.carpetaEjecutable() + nombre; }

    // Value stored in the settings file, or "<falta>" when the key is missing.
    QString valorIni(const QString &seccion, const QString &clave) const
    {
        return leerCadenaIni(rutas, seccion, clave, QStringLiteral("<falta>"));
    }

    // Probes with an entry of its own, so the settings file's entry stays as the test left it.
    bool almacenDisponible() const
    {
        // Availability is found out by writing, since that is what the window will have to do. An
        // exception other than ErrorAlmacenNoDisponible is not taken for a missing store: it
        // leaves this function and the test fails.
        try {
            guardarContrasenaAlmacen(rutas.rutaFicheroIni() + QStringLiteral(".sonda"),
                                     QStringLiteral("sonda"));
            return true;
        } catch (const ErrorAlmacenNoDisponible &) {
            return false;
        }
    }

private slots:
    // The tests close a window and then go on working with another one or with the same one; with
    // Qt's default, closing the last visible window would ask the application to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // A QVERIFY that fails here keeps the test function from running, so the tests need not check
    // the folder again.
    void init()
    {
        carpeta = std::make_unique<QTemporaryDir>();
        QVERIFY(carpeta->isValid());
        // Nothing is created at this path. It serves to work out where the settings and the other
        // files belong, which puts them all in the temporary folder.
        rutas = RutasPrograma::desdeEjecutable(carpeta->path() + QStringLiteral("/tolvenir"));
        falsos = std::make_shared<DialogosFalsos>();
    }

    // Runs after a failed row too. Whatever the fake dialogs noted is joined into one message, a
    // line for each entry, so a dialog problem fails the row even when the test itself did not
    // look at fallos().
    void cleanup()
    {
        const QStringList fallos = falsos->fallos();
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
    }

    // A megabyte on one line, loaded or pasted, and a line that grows too long as it is
    // typed: the box stops wrapping (a wrap of it froze the window for minutes), paints, and
    // takes the keys at its end; what was typed is saved with the rest, byte for byte.
    void consultaConLineaLarga_data()
    {
        QTest::addColumn<QByteArray>("enFichero");
        QTest::addColumn<QByteArray>("pegado");
        // One line with no break in it. The opening is 43 bytes and each repeated piece 17, so the
        // loop stops after 61,679 pieces at 1,048,586 bytes, the first size not under 1,048,576;
        // the closing three bytes follow.
        QByteArray mega = "SELECT nombre, doc FROM t WHERE nombre IN (";
        while (mega.size() < 1024 * 1024)
            mega += "'documento.pdf', ";
        mega += "'')";
        QTest::newRow("un mega en sql.txt") << mega << QByteArray();
        QTest::newRow("un mega pegado") << QByteArray("SELECT 1\r\n") << mega;
        // The text before the run of x is 16 characters and the closing quote one more, so the
        // line starts 3 characters below longitudMaximaAjustada. The 22 characters typed by the
        // test take it 19 past the limit, so the box has to change over in the middle of the
        // typing.
        QTest::newRow("crece al teclear")
            << QByteArray("SELECT 1 WHERE '") + QByteArray(CajaConsulta::longitudMaximaAjustada - 20, 'x') + "'"
            << QByteArray();
    }

    void consultaConLineaLarga()
    {
        QFETCH(QByteArray, enFichero);
        QFETCH(QByteArray, pegado);
        // Written before the window is built, because the query is loaded from the file at the
        // start.
        escribirBytes(rutaJunto(QStringLiteral("sql.txt")), enFichero);
        auto v = nuevaVentana();
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        v->tab->setCurrentWidget(v->tabLista);
        v->txtSQL->setFocus();
        // Puts the cursor after the last character, so that what is pasted and typed is appended.
        // The final comparison, file plus pasted plus typed text, depends on it.
        QTest::keyClick(v->focusWidget(), Qt::Key_End, Qt::ControlModifier);
        // The clipboard outlives a row: without this condition the last row would paste the
        // megabyte that the row before it left there.
        if (!pegado.isEmpty()) {
            QApplication::clipboard()->setText(QString::fromLatin1(pegado));
            QTest::keyClick(v->focusWidget(), Qt::Key_V, Qt::ControlModifier);
        }
        // As the keyboard does: each key to the control that has the focus then.
        const QString tecleado = QStringLiteral(" AND 1=1 AND 'ñ' <> ''");
        for (const QChar c : tecleado) {
            // Qt's key codes for these characters equal the code of the capital letter, so 'ñ'
            // becomes U+00D1, which is Qt::Key_Ntilde, while digits and signs stay as they are.
            // The text goes along separately and keeps its own case; it is what gets inserted.
            QTest::sendKeyEvent(QTest::Click, v->focusWidget(), Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
            // Lets work posted by this key run before the next turn asks again which widget has
            // the focus. If the box changes its editor because the line grew too long, the next
            // key must reach the new one.
            QCoreApplication::processEvents();
        }
        QVERIFY(!v->txtSQL->ajustaLineas());
        // grab() paints the box into a pixmap at once, so the painting of the long line takes
        // place inside the test and not at some later moment.
        QVERIFY(!v->txtSQL->grab().isNull());
        QVERIFY(v->close());
        // The comparison is in bytes: the typed 'ñ' must be the single byte 0xF1, the line break
        // in the pasted row must still be CR LF, and no line break may be added at the end.
        QCOMPARE(leerBytes(rutaJunto(QStringLiteral("sql.txt"))), enFichero + pegado + " AND 1=1 AND '\xf1' <> ''");
    }

    // Short lines wrap at the box's width, as designed.
    void consultaCortaAjustada()
    {
        // Both lines are far below longitudMaximaAjustada, and the text comes from the file, so
        // this covers the choice made when loading and not the one made when typing.
        escribirBytes(rutaJunto(QStringLiteral("sql.txt")), "SELECT 1\r\nFROM t");
        auto v = nuevaVentana();
        QVERIFY(v->txtSQL->ajustaLineas());
    }

    void cambioDePaginaDesdeLaRejilla_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<int>("paso");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
        // Qt reports Tab pressed with Shift as Key_Backtab, so the row sends that code together
        // with the Shift modifier.
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
        QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << -1;
    }

    // The grid would take these keys for moves of its own: they change page from it too.
    void cambioDePaginaDesdeLaRejilla()
    {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(int, paso);
        auto v = nuevaVentana();
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        v->tab->setCurrentWidget(v->tabLista);
        v->tabla->setFocus();
        // Sent to the grid itself and not to the window, so the grid is the first to be offered
        // the key.
        QTest::keyClick(v->tabla, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        const int n = v->tab->count();
        // The pages wrap round. With 6 pages and tabLista at index 0, one step forward gives (0 +
        // 1 + 6) % 6 = 1 and one back gives (0 - 1 + 6) % 6 = 5, the last page. Adding n keeps the
        // left side from going negative, since -1 % 6 is -1 in C++.
        QCOMPARE(v->tab->currentIndex(), (v->tab->indexOf(v->tabLista) + paso + n) % n);
    }

    void primerInicioMuestraLosValoresPorDefecto()
    {
        auto v = nuevaVentana();
        // Another page is selected before show(), so the check that follows proves that showing
        // the window brings tabLista to the front, whatever page was current.
        v->tab->setCurrentWidget(v->tabLog);
        v->show();
        QCOMPARE(v->tab->currentWidget(), v->tabLista);
        QCOMPARE(v->txtDiscriminarPosInicio->text(), QStringLiteral("5"));
        QCOMPARE(v->txtDiscriminarnCaracteres->text(), QStringLiteral("2"));
        QCOMPARE(v->txtBlobSize->text(), QStringLiteral("100000"));
        // The default destination is the program's own folder, with the separator at its end.
        QCOMPARE(v->txtRuta->text(), carpeta->path() + QDir::separator());
        QVERIFY(v->opAsignacionSinDuplicados->isChecked());
        QVERIFY(!v->opReemplazar->isChecked());
        QVERIFY(!v->opSepararDocumentos->isChecked());
        for (QLineEdit *caja : {v->txtNombreCampoCLOB, v->txtNombreCampoDocumento, v->txtUsuario,
                                v->txtContrasena, v->txtODBC, v->txtBD})
            QVERIFY2(caja->text().isEmpty(), qPrintable(caja->objectName()));
        QVERIFY(v->txtSQL->texto().isEmpty());
        QVERIFY(v->txtLog->textoCompleto().isEmpty());
        // Reading never creates the settings file.
        QVERIFY(!QFile::exists(rutas.rutaFicheroIni()));
    }

    void cerrarGuardaYElSiguienteInicioRestaura()
    {
        // Asked once, ahead of the windows, and used twice: to decide whether a password is
        // entered and which one the second window must show. Both must rest on the same answer.
        const bool conAlmacen = almacenDisponible();
        {
            // The inner block destroys the first window before the second is built, so the second
            // can take its values from the disk and the password store and from nowhere else.
            auto v = nuevaVentana();
            v->show();
            v->txtNombreCampoCLOB->setText(QStringLiteral("DOCUMENTO"));
            v->txtRuta->setText(QStringLiteral("/datos/extraídos"));
            v->txtNombreCampoDocumento->setText(QStringLiteral("NOMBRE"));
            v->opReemplazar->setChecked(true);
            v->opAsignacionSinDuplicados->setChecked(false);
            v->opSepararDocumentos->setChecked(true);
            // These two boxes are saved as numbers, not as text. The leading blank is accepted and
            // comes back as 3, and the $ marks a hexadecimal value, so $1F comes back as 1 * 16 +
            // 15 = 31.
            v->txtDiscriminarPosInicio->setText(QStringLiteral(" 3"));
            v->txtDiscriminarnCaracteres->setText(QStringLiteral("$1F"));
            v->txtUsuario->setText(QStringLiteral("scott"));
            // Without a store a password would be kept nowhere (and warned about).
            if (conAlmacen)
                v->txtContrasena->setText(QStringLiteral("tiger"));
            v->txtODBC->setText(QStringLiteral("Mi DSN"));
            v->txtBD->setText(QStringLiteral("base"));
            v->txtBlobSize->setText(QStringLiteral("64000"));
            // The box works with a bare line feed, while the file must get CR LF; the checks below
            // cover both directions.
            v->txtSQL->ponerTexto(QStringLiteral("SELECT año\nFROM t"));
            QVERIFY(v->close());
            QVERIFY(!v->isVisible());
        }
        QCOMPARE(leerBytes(rutaJunto(QStringLiteral("asignacion.txt"))), QByteArray());
        // The 'ñ' is one byte, 0xF1, so the file is not UTF-8, and nothing is added after the last
        // line.
        QCOMPARE(leerBytes(rutaJunto(QStringLiteral("sql.txt"))), QByteArray("SELECT a\xf1o\r\nFROM t"));
        QVERIFY(QFile::exists(rutas.rutaFicheroIni()));

        auto v = nuevaVentana();
        QCOMPARE(v->txtNombreCampoCLOB->text(), QStringLiteral("DOCUMENTO"));
        QCOMPARE(v->txtRuta->text(), QStringLiteral("/datos/extraídos"));
        QCOMPARE(v->txtNombreCampoDocumento->text(), QStringLiteral("NOMBRE"));
        QVERIFY(v->opReemplazar->isChecked());
        QVERIFY(!v->opAsignacionSinDuplicados->isChecked());
        QVERIFY(v->opSepararDocumentos->isChecked());
        QCOMPARE(v->txtDiscriminarPosInicio->text(), QStringLiteral("3"));
        QCOMPARE(v->txtDiscriminarnCaracteres->text(), QStringLiteral("31"));
        QCOMPARE(v->txtUsuario->text(), QStringLiteral("scott"));
        // Without a store none was entered, so the box must come back empty.
        QCOMPARE(v->txtContrasena->text(), conAlmacen ? QStringLiteral("tiger") : QString());
        QCOMPARE(v->txtODBC->text(), QStringLiteral("Mi DSN"));
        QCOMPARE(v->txtBD->text(), QStringLiteral("base"));
        QCOMPARE(v->txtBlobSize->text(), QStringLiteral("64000"));
        QCOMPARE(v->txtSQL->texto(), QStringLiteral("SELECT año\nFROM t"));
    }

    // Every character of the query box reaches sql.txt and comes back, a no-break space too.
    void textoConsultaSinCambios()
    {
        {
            auto v = nuevaVentana();
            // Qt's own toPlainText() turns U+00A0 into an ordinary blank, so reading the editor
            // that way would change the query without a sign. The test looks at the bytes in the
            // file and then at the text loaded again, to catch the loss on either side.
            v->txtSQL->ponerTexto(QStringLiteral("SELECT 'a\u00A0b'\nFROM t"));
            QVERIFY(v->close());
        }
        // The literal is cut after \xA0 because a hexadecimal escape takes in every hexadecimal
        // digit that follows, and the b would be one of them.
        QCOMPARE(leerBytes(rutaJunto(QStringLiteral("sql.txt"))), QByteArray("SELECT 'a\xA0" "b'\r\nFROM t"));
        auto v = nuevaVentana();
        QCOMPARE(v->txtSQL->texto(), QStringLiteral("SELECT 'a\u00A0b'\nFROM t"));
    }

    void ficheroDeAjustesEscritoEnWindows()
    {
        // A file as Windows programs write it: one byte for each accented letter, CR LF, blanks
        // round a key and its value, quotes, and numbers in several notations. The key names do
        // not always tell which box they fill: "Nombre campo LOB" holds the destination folder,
        // and the document name field is in section BD, apart from the other extraction settings.
        escribirBytes(rutas.rutaFicheroIni(),
                      "[Extraer documentos]\r\n"
                      "Campo LOB = DOCUMENTO \r\n"
                      "Nombre campo LOB=C:\\Destino\\A\xf1o\r\n"
                      "Reemplazar ficheros=2\r\n"
                      "Separar documentos=yes\r\n"
                      "Posici\xf3n inicial=0x1A\r\n"
                      "N\xba caracteres=$1F\r\n"
                      "\r\n"
                      "[BD]\r\n"
                      "Campo nombre documento=NOMBRE\r\n"
                      "[Asignaci\xf3n carpetas]\r\n"
                      "Duplicados=0\r\n"
                      "[Base datos]\r\n"
                      "Usuario=scott\r\n"
                      "Contrase\xf1" "a=tiger\r\n"
                      "Nombre ODBC=Mi DSN\r\n"
                      "Nombre Base Datos=base\r\n"
                      "Tama\xf1o de cach\xe9 BLOB=\"64 \"\r\n");
        auto v = nuevaVentana();
        QCOMPARE(v->txtNombreCampoCLOB->text(), QStringLiteral("DOCUMENTO"));
        QCOMPARE(v->txtRuta->text(), QStringLiteral("C:\\Destino\\Año"));
        QCOMPARE(v->txtNombreCampoDocumento->text(), QStringLiteral("NOMBRE"));
        // A switch is read as a number and any value but 0 turns it on, so 2 counts as on.
        // Duplicados=0 turns off a box that is on by default, which shows that the value was read.
        // The text "yes" is no number, so opSepararDocumentos keeps its default, off.
        QVERIFY(v->opReemplazar->isChecked());
        QVERIFY(!v->opAsignacionSinDuplicados->isChecked());
        QVERIFY(!v->opSepararDocumentos->isChecked());
        // Both hexadecimal notations are understood: 0x1A is 1 * 16 + 10 = 26 and $1F is 31. The
        // boxes show them in decimal.
        QCOMPARE(v->txtDiscriminarPosInicio->text(), QStringLiteral("26"));
        QCOMPARE(v->txtDiscriminarnCaracteres->text(), QStringLiteral("31"));
        QCOMPARE(v->txtUsuario->text(), QStringLiteral("scott"));
        // No entry in the store yet: the plain value of the file is taken over.
        QCOMPARE(v->txtContrasena->text(), QStringLiteral("tiger"));
        QCOMPARE(v->txtODBC->text(), QStringLiteral("Mi DSN"));
        QCOMPARE(v->txtBD->text(), QStringLiteral("base"));
        // A blank after the number is no number.
        QCOMPARE(v->txtBlobSize->text(), QStringLiteral("100000"));
    }

    void cerrarConUnNumeroNoValidoDejaLaVentanaAbierta()
    {
        auto v = nuevaVentana();
        v->show();
        v->txtNombreCampoCLOB->setText(QStringLiteral("DOCUMENTO"));
        // Turned on because this is the last setting written before the one that fails: the 1
        // found in the file afterwards cannot be mistaken for the default.
        v->opSepararDocumentos->setChecked(true);
        v->txtDiscriminarPosInicio->setText(QStringLiteral("abc"));
        v->txtUsuario->setText(QStringLiteral("scott"));
        falsos->esperarError(QStringLiteral("'abc' is not a valid integer value."));
        // close() returns false when the window refuses the close. The error box is raised within
        // this call, so its text had to be announced beforehand.
        QVERIFY(!v->close());
        QVERIFY(v->isVisible());
        QCOMPARE(falsos->fallos(), QStringList());
        // Settings 1 to 6 are written, the failing one and the later ones are not.
        QCOMPARE(valorIni(QStringLiteral("Extraer documentos"), QStringLiteral("Campo LOB")),
                 QStringLiteral("DOCUMENTO"));
        QCOMPARE(valorIni(QStringLiteral("Extraer documentos"), QStringLiteral("Separar documentos")),
                 QStringLiteral("1"));
        QCOMPARE(valorIni(QStringLiteral("Extraer documentos"), QStringLiteral("Posición inicial")),
                 QStringLiteral("<falta>"));
        QCOMPARE(valorIni(QStringLiteral("Base datos"), QStringLiteral("Usuario")),
                 QStringLiteral("<falta>"));

        // The same window, with the number put right, must be able to close. The new close writes
        // the settings that the failed one had not reached, such as Usuario.
        v->txtDiscriminarPosInicio->setText(QStringLiteral("7"));
        QVERIFY(v->close());
        QCOMPARE(valorIni(QStringLiteral("Extraer documentos"), QStringLiteral("Posición inicial")),
                 QStringLiteral("7"));
        QCOMPARE(valorIni(QStringLiteral("Base datos"), QStringLiteral("Usuario")),
                 QStringLiteral("scott"));
    }

    void ficheroQueNoSePuedeEscribir_data()
    {
        QTest::addColumn<QString>("bloqueado");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("cerrarSinGuardar");
        // Two rows for each file, six in all: one for each answer the user can give to the error
        // box.
        for (const auto &[fichero, mensaje] : ficherosDelCierre()) {
            QTest::addRow("%s, se queda", qPrintable(fichero)) << fichero << mensaje << false;
            QTest::addRow("%s, cierra sin guardar", qPrintable(fichero)) << fichero << mensaje << true;
        }
    }

    // A folder standing at a file's path: the close stops there and the later files are not
    // written. Answered as the error box's default, the window stays open and the next close
    // runs the whole sequence again; no value in the window can make the file writable, so the
    // box also lets the user close without saving.
    void ficheroQueNoSePuedeEscribir()
    {
        QFETCH(QString, bloqueado);
        QFETCH(QString, mensaje);
        QFETCH(bool, cerrarSinGuardar);
        const QStringList orden = {QStringLiteral("asignacion.txt"), QStringLiteral("sql.txt"),
                                   QStringLiteral("tolvenir.INI")};
        auto v = nuevaVentana();
        v->show();
        // Made once the window is built, not before: a folder standing at sql.txt during the start
        // would raise a reading error of its own, as sqlIlegibleAlInicioSeAvisaYLoDemasSeCarga()
        // shows.
        QVERIFY(QDir().mkdir(rutaJunto(bloqueado)));
        falsos->esperarErrorAlCerrar(mensaje.arg(rutaJunto(bloqueado)), cerrarSinGuardar);
        // The answer decides the result: closing without saving makes close() return true and
        // hides the window, and the default answer does the opposite in both.
        QCOMPARE(v->close(), cerrarSinGuardar);
        QCOMPARE(v->isVisible(), !cerrarSinGuardar);
        QCOMPARE(falsos->fallos(), QStringList());
        // Starts one place after the blocked file, because a folder does exist at that one. With
        // asignacion.txt blocked it checks the other two; with tolvenir.INI blocked, the last in
        // the order, it checks nothing.
        for (qsizetype i = orden.indexOf(bloqueado) + 1; i < orden.size(); ++i)
            QVERIFY2(!QFile::exists(rutaJunto(orden[i])), qPrintable(orden[i]));

        // rmdir() fails on a folder that is not empty, so this also shows that the close left
        // nothing inside it.
        QVERIFY(QDir().rmdir(rutaJunto(bloqueado)));
        if (cerrarSinGuardar)
            return;
        QVERIFY(v->close());
        // isFile() and not exists(), since a folder left at one of these paths would satisfy the
        // latter.
        for (const QString &fichero : orden)
            QVERIFY2(QFileInfo(rutaJunto(fichero)).isFile(), qPrintable(fichero));
    }

    void ficheroDeSoloLectura_data()
    {
        QTest::addColumn<QString>("bloqueado");
        QTest::addColumn<QString>("mensaje");
        for (const auto &[fichero, mensaje] : ficherosDelCierre())
            QTest::newRow(qPrintable(fichero)) << fichero << mensaje;
    }

    // A file that grants writing to nobody (mode 0444) is left as it is, even for root, who
    // could replace it through a rename: the window says so and stays open.
    void ficheroDeSoloLectura()
    {
        QFETCH(QString, bloqueado);
        QFETCH(QString, mensaje);
        const QString ruta = rutaJunto(bloqueado);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content has the form that each file normally has, so the start reads it without an
        // error box and the close is the first thing to fail.
        const QByteArray contenido = bloqueado == QLatin1String("sql.txt") ? "SELECT 1"
                                     : bloqueado == QLatin1String("asignacion.txt")
                                         ? "AB=/copias\r\n"
                                         : "[BD]\r\nCampo nombre documento=viejo\r\n";
        QVERIFY(f.write(contenido) > 0);
        f.close();
        // Set after the content is written and before the window starts, so the file is already
        // read-only when it is loaded.
        QVERIFY(QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        struct stat antes {};
        QCOMPARE(::stat(QFile::encodeName(ruta).constData(), &antes), 0);
        auto v = nuevaVentana();
        v->show();
        // Differs from the value in the settings file, so a close that did write the file would
        // show in its content.
        v->txtNombreCampoDocumento->setText(QStringLiteral("otro"));
        falsos->esperarErrorAlCerrar(mensaje.arg(ruta), false);
        QVERIFY(!v->close());
        QVERIFY(v->isVisible());
        QCOMPARE(falsos->fallos(), QStringList());
        struct stat despues {};
        QCOMPARE(::stat(QFile::encodeName(ruta).constData(), &despues), 0);
        // The content alone would not tell a replaced file from an untouched one. A file put in
        // place through a rename would have another inode, a lifted protection another mode, and a
        // rewrite with the same bytes another modification time.
        QCOMPARE(despues.st_ino, antes.st_ino);
        QCOMPARE(despues.st_mode, antes.st_mode);
        QCOMPARE(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
        QCOMPARE(leer(ruta), contenido);
        // Once the owner may write again, the same window saves and closes, with no new start
        // needed.
        QVERIFY(QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(v->close());
    }

    void contrasenaVaAlAlmacenYNoAlFichero()
    {
        // Without a store there is nothing to test, so the test is skipped on an ordinary machine.
        // Where TOLVENIR_EXIGIR_PG is 1 a store is required, and its absence is a failure, so that
        // the test cannot drop out unnoticed.
        if (!almacenDisponible()) {
            if (qgetenv("TOLVENIR_EXIGIR_PG") == "1")
                QFAIL("No Secret Service to hold the password");
            QSKIP("No Secret Service (scripts/probar.sh provides one)");
        }
        escribirBytes(rutas.rutaFicheroIni(), "[Base datos]\r\nUsuario=scott\r\nContrase\xf1" "a=tiger\r\n");
        {
            auto v = nuevaVentana();
            QCOMPARE(v->txtContrasena->text(), QStringLiteral("tiger"));
            QVERIFY(v->close());
        }
        // The first close moves the password: it leaves the settings file, key and all, and turns
        // up in the store under the path of that file. The file is searched as bytes too, in case
        // the value had ended up under another key.
        QVERIFY(!leerBytes(rutas.rutaFicheroIni()).contains("tiger"));
        QCOMPARE(valorIni(QStringLiteral("Base datos"), QStringLiteral("Contraseña")),
                 QStringLiteral("<falta>"));
        QCOMPARE(leerContrasenaAlmacen(rutas.rutaFicheroIni()), std::optional<QString>(QStringLiteral("tiger")));
        {
            // The file no longer holds the password, so this window can have got it from nowhere
            // but the store. The close then has to replace the entry that is already there.
            auto v = nuevaVentana();
            QCOMPARE(v->txtContrasena->text(), QStringLiteral("tiger"));
            v->txtContrasena->setText(QStringLiteral("contraseña nueva"));
            QVERIFY(v->close());
        }
        QCOMPARE(leerContrasenaAlmacen(rutas.rutaFicheroIni()),
                 std::optional<QString>(QStringLiteral("contraseña nueva")));
        // Looks for the plain ASCII part of the new password, so the check holds whatever way the
        // 'ñ' might have been encoded.
        QVERIFY(!leerBytes(rutas.rutaFicheroIni()).contains("nueva"));
    }

    void sqlIlegibleAlInicioSeAvisaYLoDemasSeCarga()
    {
        escribirBytes(rutas.rutaFicheroIni(), "[Base datos]\r\nUsuario=scott\r\n");
        // A folder in the file's place cannot be read as a file, whoever runs the test; taking
        // away permissions would not stop root.
        QVERIFY(QDir().mkdir(rutaJunto(QStringLiteral("sql.txt"))));
        // Announced before the window is built, because the files are read, and the error raised,
        // during its construction.
        falsos->esperarError(QStringLiteral("Cannot open file %1.").arg(rutaJunto(QStringLiteral("sql.txt"))));
        auto v = nuevaVentana();
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(v->txtUsuario->text(), QStringLiteral("scott"));
        QVERIFY(v->txtSQL->texto().isEmpty());
    }

    void controles_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("pista");
        QTest::addColumn<QString>("accesible");
        // Names the row after the control, so a failure tells which control is wrong.
        const auto fila = [](const char *nombre, const char *clase, const QString &texto,
                             const QString &pista, const QString &accesible) {
            QTest::newRow(nombre) << QString::fromLatin1(nombre) << QString::fromLatin1(clase) << texto
                                  << pista << accesible;
        };
        // A null string. As the text it means "do not check", except for a group box, whose title
        // must then be empty. As the hint or the accessible name it is still compared, and matches
        // an empty one.
        const QString nada;
        const auto s = [](const char *texto) { return QString::fromUtf8(texto); };
        // The & in a caption marks the shortcut letter and must not reach the accessible name, so
        // "&Ejecutar" goes with "Ejecutar". All these texts are compared letter for letter, blanks
        // included: a caption changed in the window has to be changed here as well.
        fila("bEjecutarSQL", "QPushButton", s("&Ejecutar"), s("Ejecuta la consulta SQL introducida"), s("Ejecutar"));
        fila("bExtraerTodos", "QPushButton", s("Ext. Todos"), s("Extráe todos los documentos de la consulta SQL actual"), s("Ext. Todos"));
        fila("bExtraerActual", "QPushButton", s("Ext. Actual"), s("Extráe el documento del registro actual"), s("Ext. Actual"));
        fila("bProbarConexion", "QPushButton", s("&Probar"), s("Realiza una conexión de prueba con el ODBC indicado"), s("Probar"));
        fila("bTInsertar", "QPushButton", s("&Añadir"), s("Inserta un nuevo elemento en la lista"), s("Añadir"));
        fila("bTEliminar", "QPushButton", s("&Eliminar"), s("Elimina el elemento actual de la lista"), s("Eliminar"));
        fila("bTEliminarTodos", "QPushButton", s("Eliminar &todos"), s("Elimina todos los elementos de la lista"), s("Eliminar todos"));
        fila("bTGuardar", "QPushButton", s("&Guardar"), s("Guarda la lista actual en un fichero"), s("Guardar"));
        fila("BitBtn1", "QPushButton", s("A&brir"), s("Abre una lista existente"), s("Abrir"));
        fila("bGuardarLog", "QPushButton", s("&Guardar"), s("Guarda los log actuales en un fichero"), s("Guardar"));
        fila("bSelRuta", "QPushButton", s("..."), nada, s("Seleccionar carpeta"));
        fila("Label1", "QLabel", s("Nombre del campo de tipo CLOB, RAW"), nada, nada);
        fila("Label2", "QLabel", s("Carpeta en la que se extraerán los documentos"), nada, nada);
        fila("Label3", "QLabel", s("Campo con nombre del documento"), nada, nada);
        fila("Label4", "QLabel", s("Usuario"), nada, nada);
        fila("Label5", "QLabel", s("Contraseña"), nada, nada);
        fila("Label6", "QLabel", s("ODBC"), nada, nada);
        fila("Label7", "QLabel", s("Nombre BD"), nada, nada);
        fila("Label8", "QLabel", s("Valor parámetro BLOB SIZE"), nada, nada);
        fila("Label9", "QLabel", s("KB"), nada, nada);
        fila("Label10", "QLabel", s("Posción inicial"), nada, nada);
        fila("Label11", "QLabel", s("Número de caracteres"), nada, nada);
        fila("Label12", "QLabel", s("Opción aún no disponible"), nada, nada);
        fila("StaticText1", "QLabel", s("Este parámetro marca el tamaño máximo que se extraerá, si hay documentos que tengan más tamaño que el indicado aquí no se extraerán correctamente."), nada, nada);
        fila("StaticText2", "QLabel", s("Se creará una carpeta cuyo nombre será el valor de este rango (desde pos. inicial hasta pos. final del campo que contenga el nombre del fichero)."), nada, nada);
        fila("StaticText3", "QLabel", s("Se tomará como carpeta raíz la indicada en \"Carpeta en la que se extraerán los documentos\"."), nada, nada);
        fila("StaticText4", "QLabel", s("Pulse la tecla Insertar para añadir un nuevo elemento."), nada, nada);
        fila("StaticText5", "QLabel", s("Pulse las teclas Control  + Suprimir para eliminar el elemento actual."), nada, nada);
        fila("StaticText6", "QLabel", s("Se añadirán aquí las carpetas a las que se hará copia de los documentos. Se utilizará  la discriminación (carácter origen y número de caracteres) para separar los documentos en las diferentes subcarpetas seleccionadas."), nada, nada);
        // The accessible name of an input box repeats the caption of its label, since the box has
        // no caption for a screen reader to announce.
        fila("txtNombreCampoCLOB", "QLineEdit", nada, nada, s("Nombre del campo de tipo CLOB, RAW"));
        fila("txtRuta", "QLineEdit", nada, nada, s("Carpeta en la que se extraerán los documentos"));
        fila("txtNombreCampoDocumento", "QLineEdit", nada, nada, s("Campo con nombre del documento"));
        fila("txtUsuario", "QLineEdit", nada, nada, s("Usuario"));
        fila("txtContrasena", "QLineEdit", nada, nada, s("Contraseña"));
        fila("txtODBC", "QLineEdit", nada, nada, s("ODBC"));
        fila("txtBD", "QLineEdit", nada, nada, s("Nombre BD"));
        fila("txtBlobSize", "QLineEdit", nada, nada, s("Valor parámetro BLOB SIZE"));
        fila("txtDiscriminarPosInicio", "QLineEdit", nada, nada, s("Posción inicial"));
        fila("txtDiscriminarnCaracteres", "QLineEdit", nada, nada, s("Número de caracteres"));
        fila("opReemplazar", "QCheckBox", s("Reemplazar documento en destino por el extraido si existe"), nada, s("Reemplazar documento en destino por el extraido si existe"));
        fila("opSepararDocumentos", "QCheckBox", s("Separar documentos automáticamente en carpetas diferentes"), nada, s("Separar documentos automáticamente en carpetas diferentes"));
        fila("opAsignacionSinDuplicados", "QCheckBox", s("Sin duplicados"), nada, s("Sin duplicados"));
        fila("GroupBox1", "QGroupBox", nada, nada, nada);
        fila("GroupBox2", "QGroupBox", nada, nada, nada);
        fila("GroupBox3", "QGroupBox", s("Discriminar para separar doc. en carpetas en extracción múltiple"), nada, nada);
        fila("txtSQL", "CajaConsulta", nada, nada, s("Consulta SQL"));
        fila("txtLog", "CajaTextoGrande", nada, nada, s("Log - Resultado"));
        fila("tabla", "QTableView", nada, nada, s("Resultado consulta"));
        fila("tablaAsignacion", "QTableView", nada, nada, s("Asignación carpetas"));
        fila("DBNavigator1", "NavegadorDatos", nada, nada, nada);
        fila("Splitter1", "QSplitter", nada, nada, nada);
        fila("Splitter2", "QSplitter", nada, nada, nada);
        fila("Splitter3", "QSplitter", nada, nada, nada);
        fila("be", "QStatusBar", nada, nada, nada);
        for (const char *panel : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6", "Panel7"})
            fila(panel, "QWidget", nada, nada, nada);
    }

    void controles()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, clase);
        QFETCH(QString, texto);
        QFETCH(QString, pista);
        QFETCH(QString, accesible);
        auto v = nuevaVentana();
        // Found by object name at any depth, so a control may move to another panel without
        // breaking its row, while a renamed one fails here.
        auto *control = v->findChild<QWidget *>(nombre);
        QVERIFY(control);
        // inherits() also accepts a class derived from the one named; on failure the message gives
        // the class the control really has.
        QVERIFY2(control->inherits(qPrintable(clase)), control->metaObject()->className());
        // A group box keeps its caption in title() and has no "text" property. Buttons, labels and
        // check boxes all have that property, so a single line serves for them.
        if (auto *grupo = qobject_cast<QGroupBox *>(control))
            QCOMPARE(grupo->title(), texto);
        else if (!texto.isNull())
            QCOMPARE(control->property("text").toString(), texto);
        QCOMPARE(control->toolTip(), pista);
        QCOMPARE(control->accessibleName(), accesible);
        if (auto *etiqueta = qobject_cast<QLabel *>(control)) {
            // Every label and static text shows whole.
            if (!etiqueta->wordWrap())
                QVERIFY(etiqueta->width() >= etiqueta->sizeHint().width());
            else
                QVERIFY(etiqueta->height() >= etiqueta->heightForWidth(etiqueta->width()));
        }
    }

    void paginasYDetallesDeLaVentana()
    {
        auto v = nuevaVentana();
        QCOMPARE(v->windowTitle(), QStringLiteral("Tolvenir"));
        // menuWidget() and not menuBar(), because menuBar() creates an empty bar when there is
        // none and the check would change what it looks at.
        QVERIFY(!v->menuWidget());
        const QStringList titulos = {QStringLiteral("Resultado consulta"), QStringLiteral("Conexión BD"),
                                     QStringLiteral("Extraer documentos"), QStringLiteral("Asignación carpetas"),
                                     QStringLiteral("Tarea programada"), QStringLiteral("Log - Resultado")};
        const QList<QWidget *> paginas = {v->tabLista, v->tabConexionBD, v->tabExtraer,
                                          v->tabAsignacion, v->tabTarea, v->tabLog};
        const QStringList nombres = {QStringLiteral("tabLista"), QStringLiteral("tabConexionBD"),
                                     QStringLiteral("tabExtraer"), QStringLiteral("tabAsignacion"),
                                     QStringLiteral("tabTarea"), QStringLiteral("tabLog")};
        QCOMPARE(v->tab->count(), 6);
        // The three lists run in the order of the tabs, so the index ties a page to its object
        // name and its title; a page that is moved must be moved in all of them.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(v->tab->widget(i), paginas[i]);
            QCOMPARE(paginas[i]->objectName(), nombres[i]);
            QCOMPARE(v->tab->tabText(i), titulos[i]);
            QVERIFY(v->tab->tabIcon(i).isNull());
        }
        // "Tarea programada" holds only its label.
        QCOMPARE(v->tabTarea->findChildren<QWidget *>(), QList<QWidget *>{v->Label12});

        // bSelRuta is left out because its caption is "..." and it is not expected to carry a
        // picture; its cursor is checked by itself below.
        for (QPushButton *b : {v->bEjecutarSQL, v->bExtraerTodos, v->bExtraerActual, v->bProbarConexion,
                               v->bTInsertar, v->bTEliminar, v->bTEliminarTodos, v->bTGuardar,
                               v->BitBtn1, v->bGuardarLog}) {
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
            // The whole caption shows beside the picture.
            QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 16,
                     qPrintable(b->objectName()));
        }
        QCOMPARE(v->bSelRuta->cursor().shape(), Qt::PointingHandCursor);
        for (QLabel *t : {v->StaticText1, v->StaticText2, v->StaticText3, v->StaticText4,
                          v->StaticText5, v->StaticText6})
            QCOMPARE(t->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x00));

        QCOMPARE(v->txtContrasena->echoMode(), QLineEdit::Password);
        // Asks the style that the box really uses, with the box as argument, because the character
        // that hides the password comes from the style and not from a property of the box.
        QCOMPARE(v->txtContrasena->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                      v->txtContrasena),
                 int('*'));
        QCOMPARE(v->tabla->editTriggers(), QAbstractItemView::NoEditTriggers);

        QCOMPARE(v->bePanel0->width(), 450);
        QCOMPARE(v->bePanel1->width(), 50);
        QVERIFY(v->bePanel0->text().isEmpty());
        QVERIFY(v->bePanel1->text().isEmpty());

        for (const char *nombre : {"bNavPrimero", "bNavAnterior", "bNavSiguiente", "bNavUltimo", "bNavRefrescar"})
            QVERIFY2(v->DBNavigator1->findChild<QToolButton *>(QLatin1String(nombre)), nombre);
    }

    void ordenDeTabulacion_data()
    {
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QStringList>("orden");
        QTest::addColumn<QString>("consulta");
        const QStringList ordenLista{"tabla", "bEjecutarSQL", "bExtraerActual", "bExtraerTodos", "txtSQL"};
        // tabla comes first and not the query box: the row fixes the order in which Tab visits the
        // controls, starting from the one the test puts the focus on.
        QTest::newRow("Resultado consulta") << QStringLiteral("tabLista") << ordenLista << QString();
        // The box built for large text stands where the wrapping one stood.
        QTest::newRow("Resultado consulta, línea larga") << QStringLiteral("tabLista") << ordenLista
                                                         << QString(CajaConsulta::longitudMaximaAjustada + 1, u'x');
        QTest::newRow("Conexión BD") << QStringLiteral("tabConexionBD")
            << QStringList{"txtUsuario", "txtContrasena", "txtODBC", "txtBD", "txtBlobSize", "bProbarConexion"}
            << QString();
        QTest::newRow("Extraer documentos") << QStringLiteral("tabExtraer")
            << QStringList{"txtNombreCampoCLOB", "txtRuta", "bSelRuta", "txtNombreCampoDocumento",
                           "opReemplazar", "txtDiscriminarnCaracteres", "txtDiscriminarPosInicio",
                           "opSepararDocumentos"} << QString();
        QTest::newRow("Asignación carpetas") << QStringLiteral("tabAsignacion")
            << QStringList{"bTInsertar", "bTEliminar", "bTEliminarTodos", "bTGuardar", "BitBtn1",
                           "opAsignacionSinDuplicados", "tablaAsignacion"} << QString();
        QTest::newRow("Log - Resultado") << QStringLiteral("tabLog") << QStringList{"bGuardarLog", "txtLog"} << QString();
    }

    void ordenDeTabulacion()
    {
        QFETCH(QString, pagina);
        QFETCH(QStringList, orden);
        QFETCH(QString, consulta);
        auto v = nuevaVentana();
        // Set before the focus moves, so that with the long line the box has already changed its
        // editor when the walk begins. In the other rows the text is empty.
        v->txtSQL->ponerTexto(consulta);
        v->show();
        // The page must be the current one before the focus is set, because a control on a hidden
        // page cannot take it.
        v->tab->setCurrentWidget(v->findChild<QWidget *>(pagina));
        v->findChild<QWidget *>(orden.first())->setFocus();
        // A control that hands its focus to a child (the assignment table to its cell
        // editor) counts as the control.
        const auto nombreConFoco = [&v] {
            // Looks upwards from the widget with the focus for an ancestor that names it as its
            // focus proxy, and gives that ancestor's name; if there is none, the widget's own. The
            // names in the list can therefore stay those of the outer controls, whatever inner
            // widget takes the keys.
            QWidget *foco = v->focusWidget();
            for (QWidget *w = foco->parentWidget(); w; w = w->parentWidget()) {
                if (w->focusProxy() == foco)
                    return w->objectName();
            }
            return foco->objectName();
        };
        QStringList recorrido = {nombreConFoco()};
        // One Tab fewer than there are controls, since the first already has the focus: five
        // controls take four keys. The step from the last one onwards is not part of the test.
        for (qsizetype i = 1; i < orden.size(); ++i) {
            QTest::keyClick(v->focusWidget(), Qt::Key_Tab);
            recorrido << nombreConFoco();
        }
        QCOMPARE(recorrido, orden);
    }

    void seleccionarCarpetaDeDestino()
    {
        auto v = nuevaVentana();
        v->show();
        v->tab->setCurrentWidget(v->tabExtraer);
        v->txtRuta->setText(QStringLiteral("/datos"));
        // The first value is the folder the dialog must be opened on, the one in the box at that
        // moment, and the second is the answer.
        falsos->esperarCarpeta(QStringLiteral("/datos"), QStringLiteral("/datos/nueva"));
        QTest::mouseClick(v->bSelRuta, Qt::LeftButton);
        QCOMPARE(v->txtRuta->text(), QStringLiteral("/datos/nueva"));
        // The second dialog must start from the folder just chosen. Its null answer stands for a
        // cancelled dialog, which must leave the box as it was and not empty it.
        falsos->esperarCarpeta(QStringLiteral("/datos/nueva"), QString());
        QTest::mouseClick(v->bSelRuta, Qt::LeftButton);
        QCOMPARE(v->txtRuta->text(), QStringLiteral("/datos/nueva"));
    }

    void errorDeUnaReaccionVaALaCajaDeError()
    {
        auto v = nuevaVentana();
        // The text of an exception that ends in a letter is shown with a full stop added, while
        // the one below, which ends in a closing bracket, is shown unchanged. In both cases the
        // exception stops inside ejecutarReaccion(), which returns false; a reaction that ends
        // normally gives true.
        falsos->esperarError(QStringLiteral("No se encontró el año."));
        QVERIFY(!v->ejecutarReaccion([] { throw std::runtime_error("No se encontró el año"); }));
        falsos->esperarError(QStringLiteral("Key may not contain equals sign (\"=\")"));
        QVERIFY(!v->ejecutarReaccion([] { throw std::runtime_error("Key may not contain equals sign (\"=\")"); }));
        QVERIFY(v->ejecutarReaccion([] {}));
    }
};

// Written out instead of using QTEST_MAIN because the environment has to be settled before
// QApplication is built and before anything in the process can connect to the session bus. An
// unset variable reads as empty, so a plain run by hand takes the branch without a store.
int main(int argc, char **argv)
{
    // Only the private session of scripts/probar.sh may hold test passwords: elsewhere the
    // password store is made unreachable, so the user's own keyring is never touched.
    if (qgetenv("TOLVENIR_EXIGIR_PG") != "1")
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvenir-pruebas-sin-bus");
    QApplication aplicacion(argc, argv);
    PruebaVentana prueba;
    // Returns the number of failed tests, so the process ends with 0 when all pass.
    return QTest::qExec(&prueba, argc, argv);
}

#include "pruebaVentana.moc"
