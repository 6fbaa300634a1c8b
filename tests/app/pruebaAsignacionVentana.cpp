// The folder assignment table on the real window: its keyboard, its buttons, "A&brir",
// "Sin duplicados", asignacion.txt at start, on leaving the table and with "&Guardar".
// The rules of the list itself are tested without the window in tests/extraction.
#include "CajaConsulta.h"
#include "DialogosFalsos.h"
#include "TablaAsignacion.h"
#include "UnidadMenuPrincipal.h"
#include "modeloAsignacion.h"
#include "rutasPrograma.h"
#include "comun/ficherosPrueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Expected text of the duplicate box. It names the code as typed, not the one already stored: with
// "Uno" in the list, typing "uno" must report "uno".
QString duplicado(const QString &codigo)
{
    return QStringLiteral("A key with the name of \"%1\" already exists.").arg(codigo);
}

// Expected text when "=" is typed in a code cell. A row is stored as "code=folder" and splits at
// the first "=", so only the folder may hold more of them.
const QString igualEnCodigo = QStringLiteral("Key may not contain equals sign (\"=\")");

} // namespace

// Runs each test against a window of its own, with a temporary program folder and a queue of
// expected prompts. init() prepares the folder and the queue but not the window, because some
// tests must first write the files that the window reads when it is built. Tests act through keys
// and clicks, then compare the model's lines, the current cell, the editor and the bytes of
// asignacion.txt.
class PruebaAsignacionVentana : public QObject {
    Q_OBJECT

private:
    // Declared before the window and so destroyed after it: the folder outlasts whatever the
    // window may still write there.
    std::unique_ptr<QTemporaryDir> carpeta;
    // Only an initial value: init() sets the paths under the test's own folder before each test.
    RutasPrograma rutas = RutasPrograma::desdeEjecutable(QString());
    // Shared with the window, which takes its answers from this queue. It is null in the one test
    // that needs real message boxes.
    std::shared_ptr<DialogosFalsos> falsos;
    std::unique_ptr<TformMenuPrincipal> v;

    // The file name is appended directly, so carpetaEjecutable() has to end in a separator.
    QString asignacionJunto() const
    {
        return rutas.carpetaEjecutable() + QStringLiteral("asignacion.txt");
    }

    // The window shown and active on the page "Asignación carpetas", the focus in the table.
    void abrirVentana()
    {
        // The constructor already reads asignacion.txt and the settings, so a test that needs them
        // writes them before this call.
        v = std::make_unique<TformMenuPrincipal>(rutas, falsos);
        v->show();
        v->activateWindow();
        // A widget has the keyboard focus only in an active window, so the focus steps below must
        // wait for this.
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        v->tab->setCurrentWidget(v->tabAsignacion);
        v->tablaAsignacion->setFocus();
        // Focus given to the table must end in its cell editor, which is where tecla() and
        // escribir() send their keys.
        QTRY_VERIFY(editor()->hasFocus());
    }
    // Puts the lines straight into the model, not through the file, so asignacion.txt does not
    // exist until something saves it. Tests use that to tell whether a save has happened.
    void abrirVentanaCon(const QStringList &lineas)
    {
        abrirVentana();
        v->modeloAsignacion->establecerLineas(lineas);
    }

    QLineEdit *editor() const { return v->tablaAsignacion->editorCelda(); }
    // The stored rows as "code=folder". The blank row that an empty table shows is not among them,
    // so this can be empty while rowCount() is 1.
    QStringList lineas() const { return v->modeloAsignacion->lineas(); }
    int fila() const { return v->tablaAsignacion->currentIndex().row(); }
    int columna() const { return v->tablaAsignacion->currentIndex().column(); }
    // Keys go to the editor, as a user's would, so the table's own keys must work while the editor
    // has the focus.
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(editor(), k, m); }
    void escribir(const QString &texto) { QTest::keyClicks(editor(), texto); }
    void irA(int f, int c) { v->tablaAsignacion->irACelda(f, c); }
    // The editor stands on the current cell and shows what the row holds.
    void comprobarEditor()
    {
        // geometry() is relative to the editor's parent and visualRect() to the viewport, so the
        // comparison below holds only for an editor placed in viewport coordinates.
        const QModelIndex actual = v->tablaAsignacion->currentIndex();
        QVERIFY(editor()->isVisible());
        QCOMPARE(editor()->geometry(), v->tablaAsignacion->visualRect(actual));
        QCOMPARE(editor()->text(), actual.data().toString());
    }

private slots:
    // Windows are closed test after test; the last one closing must not make the application quit
    // while tests remain.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        // Replacing the pointer also deletes the previous test's folder, so no list or settings
        // pass from one test to the next.
        carpeta = std::make_unique<QTemporaryDir>();
        QVERIFY(carpeta->isValid());
        // Only the path matters: no program file is created there.
        rutas = RutasPrograma::desdeEjecutable(carpeta->path() + QStringLiteral("/tolvenir"));
        falsos = std::make_shared<DialogosFalsos>();
    }

    void cleanup()
    {
        // The window goes first, so that a box shown while it is destroyed is still recorded
        // before the queue is read.
        v.reset();
        // Without the fake dialogs there is no queue to check.
        if (!falsos)
            return;
        const QStringList fallos = falsos->fallos();
        // Fails a test for an unexpected prompt, and for an expected one that never came, even if
        // the test did not look itself.
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
    }

    void tablaVaciaYEscritura()
    {
        abrirVentana();
        QHeaderView *titulos = v->tablaAsignacion->horizontalHeader();
        QCOMPARE(v->modeloAsignacion->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        QCOMPARE(v->modeloAsignacion->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Carpeta destino"));
        // The code column starts at 248 pixels and can be resized; the folder column takes the
        // rest, so that the two fill the viewport exactly.
        QCOMPARE(titulos->sectionSize(0), 248);
        QCOMPARE(titulos->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(titulos->stretchLastSection());
        QCOMPARE(titulos->sectionSize(0) + titulos->sectionSize(1), v->tablaAsignacion->viewport()->width());

        // One blank row shown, none stored; the editor stands in its code cell.
        QCOMPARE(v->modeloAsignacion->rowCount(), 1);
        QCOMPARE(lineas(), QStringList());
        QCOMPARE(fila(), 0);
        QCOMPARE(columna(), 0);
        comprobarEditor();

        escribir(QStringLiteral("A"));
        // The first character turns the blank row into a stored one, with an empty folder.
        QCOMPARE(lineas(), QStringList{"A="});
        tecla(Qt::Key_Tab);
        QCOMPARE(columna(), 1);
        comprobarEditor();
        escribir(QStringLiteral("D:\\Uno"));
        QCOMPARE(lineas(), QStringList{"A=D:\\Uno"});
        // The lookup adds the final separator, which the stored line does not have.
        QCOMPARE(v->obtenerCarpetaDestinoAsignada(QStringLiteral("A")),
                 QStringLiteral("D:\\Uno") + separadorRuta());
        // The lookup distinguishes case: "a" does not find "A", although the duplicate rule treats
        // them as the same code.
        QCOMPARE(v->obtenerCarpetaDestinoAsignada(QStringLiteral("a")), QString());
        tecla(Qt::Key_Backtab);
        QCOMPARE(columna(), 0);
        // Typing replaces the cell's text, which is selected on entering it.
        escribir(QStringLiteral("B"));
        // Only the code changes; the folder typed before stays with the row.
        QCOMPARE(lineas(), QStringList{"B=D:\\Uno"});
        // Moving inside the table is no exit from it.
        QVERIFY(!QFile::exists(asignacionJunto()));
        // The editor must keep the focus while it moves between cells, or the table would count as
        // left and be saved.
        QVERIFY(editor()->hasFocus());
    }

    void insertarEnLaSegundaFilaYSalir_data()
    {
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("codigoActual");
        QTest::newRow("arriba") << QStringLiteral("arriba") << QStringLiteral("a");
        QTest::newRow("abajo") << QStringLiteral("abajo") << QStringLiteral("b");
        // The last column is the code of the row reached. After "abajo" it is "b": that row stood
        // at 2 below the blank one, and is at 1 once the blank row has gone.
        QTest::newRow("ratón en la primera fila") << QStringLiteral("ratón") << QStringLiteral("a");
    }

    void insertarEnLaSegundaFilaYSalir()
    {
        QFETCH(QString, salida);
        QFETCH(QString, codigoActual);
        abrirVentanaCon({"a=1", "b=2", "c=3"});
        tecla(Qt::Key_Down);
        QCOMPARE(fila(), 1);
        tecla(Qt::Key_Insert);
        // The new row goes in above the current one: "b=2" moves from 1 to 2 and the current row
        // number stays 1.
        QCOMPARE(lineas(), (QStringList{"a=1", "=", "b=2", "c=3"}));
        QCOMPARE(fila(), 1);
        comprobarEditor();

        if (salida == QLatin1String("arriba")) {
            tecla(Qt::Key_Up);
        } else if (salida == QLatin1String("abajo")) {
            tecla(Qt::Key_Down);
        } else {
            // The click is sent to the viewport because visualRect() gives its coordinates there.
            const QRect celda = v->tablaAsignacion->visualRect(v->modeloAsignacion->index(0, 1));
            QTest::mouseClick(v->tablaAsignacion->viewport(), Qt::LeftButton, {}, celda.center());
        }
        // Leaving the row while it is still blank removes it, whichever way it was left.
        QCOMPARE(lineas(), (QStringList{"a=1", "b=2", "c=3"}));
        // Compares the code and not the row number, because removing the blank row shifts the rows
        // below it.
        QCOMPARE(v->modeloAsignacion->codigo(fila()), codigoActual);
        comprobarEditor();
    }

    void insertarNoHaceNadaSinCodigo()
    {
        abrirVentana();
        tecla(Qt::Key_Insert);  // the blank row of an empty table
        QCOMPARE(lineas(), QStringList());
        // The first row has a folder but no code, and the missing code alone is enough for Insert
        // to do nothing.
        v->modeloAsignacion->establecerLineas({"=x", "b=2"});
        tecla(Qt::Key_Insert);
        QCOMPARE(lineas(), (QStringList{"=x", "b=2"}));
        // Shift+Insert and Ctrl+Insert are the editor's paste and copy.
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Insert, Qt::ControlModifier);
        tecla(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(lineas(), (QStringList{"=x", "b=2"}));
    }

    void flechasEnLosExtremos()
    {
        abrirVentana();
        tecla(Qt::Key_Down);  // the blank row of an empty table has no code
        QCOMPARE(lineas(), QStringList());
        escribir(QStringLiteral("a"));
        // Down on the last row adds a blank row, but only if the current row has a code.
        tecla(Qt::Key_Down);
        QCOMPARE(lineas(), (QStringList{"a=", "="}));
        QCOMPARE(fila(), 1);
        tecla(Qt::Key_Down);  // the new row has no code yet
        QCOMPARE(lineas(), (QStringList{"a=", "="}));
        escribir(QStringLiteral("b"));
        // With Shift or Alt, Down adds nothing, even though the last row now has a code; the plain
        // key afterwards does.
        tecla(Qt::Key_Down, Qt::ShiftModifier);
        tecla(Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(lineas(), (QStringList{"a=", "b="}));
        tecla(Qt::Key_Down);
        escribir(QStringLiteral("c"));
        QCOMPARE(lineas(), (QStringList{"a=", "b=", "c="}));
        // With Ctrl the arrows jump to the first and last rows. Ctrl+Down goes from 0 to 2 and
        // adds no row there.
        tecla(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(fila(), 0);
        tecla(Qt::Key_Up);
        QCOMPARE(fila(), 0);
        tecla(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(fila(), 2);
        QCOMPARE(lineas(), (QStringList{"a=", "b=", "c="}));
        comprobarEditor();
    }

    void tabuladorRecorreLasCeldasYSaleAlFinal()
    {
        abrirVentanaCon({"a=1", "b=2"});
        QStringList recorrido;
        for (int i = 0; i < 3; ++i) {
            tecla(Qt::Key_Tab);
            recorrido << QStringLiteral("%1,%2").arg(fila()).arg(columna());
        }
        // The walk starts at 0,0 and goes along each row before the next, so three steps reach the
        // last cell.
        QCOMPARE(recorrido, (QStringList{"0,1", "1,0", "1,1"}));
        QVERIFY(!QFile::exists(asignacionJunto()));
        // Tab in the last cell leaves the table instead of wrapping round or adding a row.
        tecla(Qt::Key_Tab);
        QTRY_VERIFY(!v->tablaAsignacion->isAncestorOf(QApplication::focusWidget()));
        // Leaving the table saved it.
        QCOMPARE(leerBytes(asignacionJunto()), QByteArray("a=1\r\nb=2\r\n"));
    }

    void eliminarFilaActual_data()
    {
        QTest::addColumn<bool>("conBoton");
        QTest::newRow("Ctrl+Suprimir") << false;
        QTest::newRow("Eliminar") << true;
    }

    // The shortcut and the button must give the same result, so one sequence runs with both.
    void eliminarFilaActual()
    {
        QFETCH(bool, conBoton);
        abrirVentanaCon({"a=1", "b=2", "c=3"});
        const auto eliminar = [&] {
            if (conBoton)
                QTest::mouseClick(v->bTEliminar, Qt::LeftButton);
            else
                tecla(Qt::Key_Delete, Qt::ControlModifier);
        };
        // Starts in the folder column to show that deleting keeps the column as well as the row.
        irA(1, 1);
        eliminar();
        QCOMPARE(lineas(), (QStringList{"a=1", "c=3"}));
        QCOMPARE(fila(), 1);  // the row below took its place
        QCOMPARE(columna(), 1);
        eliminar();
        QCOMPARE(lineas(), QStringList{"a=1"});
        QCOMPARE(fila(), 0);  // the last one went: the row above
        eliminar();
        QCOMPARE(lineas(), QStringList());
        // With nothing stored, the model again shows its one blank row.
        QCOMPARE(v->modeloAsignacion->rowCount(), 1);
        eliminar();  // nothing to delete, and no message
        QCOMPARE(lineas(), QStringList());
        comprobarEditor();
        // Only the shortcut promises this: a mouse click may move the focus to the button.
        if (!conBoton)
            QVERIFY(editor()->hasFocus());
    }

    void eliminarTodos()
    {
        abrirVentanaCon({"a=1", "b=2"});
        irA(1, 1);
        // Empties the list without a question: any box here would be an unexpected prompt and fail
        // the test.
        QTest::mouseClick(v->bTEliminarTodos, Qt::LeftButton);
        QCOMPARE(lineas(), QStringList());
        QCOMPARE(fila(), 0);
        comprobarEditor();
        // The table had the focus: the save ran before the button's operation.
        QCOMPARE(leerBytes(asignacionJunto()), QByteArray("a=1\r\nb=2\r\n"));
        QTest::mouseClick(v->bTGuardar, Qt::LeftButton);
        // An empty list is saved too, as a file without bytes, so the old rows do not come back at
        // the next start.
        QCOMPARE(leerBytes(asignacionJunto()), QByteArray());
    }

    void escapeDeshaceYLuegoQuitaLaFilaEnBlanco()
    {
        abrirVentanaCon({"a=1"});
        escribir(QStringLiteral("xy"));
        // Typing reaches the model key by key, before the cell is left; that is why Escape has to
        // restore the old text there.
        QCOMPARE(lineas(), QStringList{"xy=1"});
        tecla(Qt::Key_Escape);
        QCOMPARE(lineas(), QStringList{"a=1"});
        comprobarEditor();
        tecla(Qt::Key_Escape);  // nothing to undo on a row that is not blank
        QCOMPARE(lineas(), QStringList{"a=1"});

        tecla(Qt::Key_Down);
        QCOMPARE(lineas(), (QStringList{"a=1", "="}));
        escribir(QStringLiteral("z"));
        tecla(Qt::Key_Escape);  // first the typing
        QCOMPARE(lineas(), (QStringList{"a=1", "="}));
        QCOMPARE(fila(), 1);
        // A second Escape is needed here because the row was added with Down, before the typing
        // that the first one undid.
        tecla(Qt::Key_Escape);  // then the blank row
        QCOMPARE(lineas(), QStringList{"a=1"});
        QCOMPARE(fila(), 0);
        comprobarEditor();

        // Typing into an empty table made a row; Escape takes it back.
        v->modeloAsignacion->eliminarTodas();
        // Here the typing itself made the row, so a single Escape removes both, unlike the row
        // added with Down above.
        escribir(QStringLiteral("k"));
        QCOMPARE(lineas(), QStringList{"k="});
        tecla(Qt::Key_Escape);
        QCOMPARE(lineas(), QStringList());
        QCOMPARE(editor()->text(), QString());
    }

    void igualEnUnCodigoSeRechaza()
    {
        abrirVentanaCon({"a=1"});
        // One box for the whole text: of "k=v" only the "=" is refused, and the "v" after it is
        // still taken, which gives "kv".
        falsos->esperarError(igualEnCodigo);
        escribir(QStringLiteral("k=v"));
        // fallos() also empties the queue, so checking here proves that the box came during the
        // typing and not later.
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), QStringList{"kv=1"});
        QCOMPARE(editor()->text(), QStringLiteral("kv"));
        // In a folder "=" is taken.
        tecla(Qt::Key_Tab);
        escribir(QStringLiteral("x=y"));
        // In the folder cell the same character raises no box and is stored as it is.
        QCOMPARE(lineas(), QStringList{"kv=x=y"});
    }

    void duplicadoSeRechazaAlSalirDeLaCelda_data()
    {
        QTest::addColumn<QString>("salida");
        QTest::newRow("otra fila") << QStringLiteral("fila");
        QTest::newRow("otra celda") << QStringLiteral("celda");
        QTest::newRow("otro control") << QStringLiteral("control");
    }

    void duplicadoSeRechazaAlSalirDeLaCelda()
    {
        QFETCH(QString, salida);
        abrirVentanaCon({"Uno=1", "B=2"});
        QVERIFY(v->opAsignacionSinDuplicados->isChecked());
        tecla(Qt::Key_Down);
        // Codes are compared without regard to case, so "uno" collides with "Uno", while the
        // partial "un" is free.
        escribir(QStringLiteral("un"));   // taken
        escribir(QStringLiteral("o"));    // "uno" is not taken
        // The model keeps the last code that was free, "un", while the editor goes on showing
        // "uno" as typed.
        QCOMPARE(lineas(), (QStringList{"Uno=1", "un=2"}));
        QCOMPARE(editor()->text(), QStringLiteral("uno"));
        // No box while typing: a taken code may be only the start of a longer one, so the error
        // waits until the cell is left.
        QCOMPARE(falsos->mostrados, QStringList());

        // Expected before the exit, because the box comes up during the key press or focus change
        // itself.
        falsos->esperarError(duplicado(QStringLiteral("uno")));
        if (salida == QLatin1String("fila"))
            tecla(Qt::Key_Up);
        else if (salida == QLatin1String("celda"))
            tecla(Qt::Key_Tab);
        else
            v->bTGuardar->setFocus(Qt::MouseFocusReason);
        QCOMPARE(falsos->fallos(), QStringList());
        // The refused code is dropped on leaving, and the row stays with "un".
        QCOMPARE(lineas(), (QStringList{"Uno=1", "un=2"}));
        comprobarEditor();
        if (salida == QLatin1String("control")) {
            // The row kept its last code, and that is what the exit saved.
            QCOMPARE(leerBytes(asignacionJunto()), QByteArray("Uno=1\r\nun=2\r\n"));
            QCOMPARE(editor()->text(), QStringLiteral("un"));
        }
    }

    // The real error box, opened while the focus goes from the table to a button clicked
    // with the mouse, answered from a timer.
    void cajaDeErrorRealAlSalirDeLaTabla()
    {
        // Must come before the window is built: without the fake dialogs it shows its own boxes.
        // cleanup() then has no queue to check.
        falsos.reset();
        abrirVentanaCon({"Uno=1", "B=2"});
        tecla(Qt::Key_Down);
        escribir(QStringLiteral("uno"));
        QStringList mostrados;
        QTimer responder;
        // A zero interval fires on every turn of the event loop, including the box's own nested
        // loop, so the box is answered even while the click below is still waiting for it.
        responder.setInterval(0);
        connect(&responder, &QTimer::timeout, this, [&mostrados] {
            // Most turns find no modal widget and do nothing; each box found is recorded before it
            // is answered.
            if (auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                mostrados << caja->windowTitle() + QStringLiteral(": ") + caja->text();
                caja->defaultButton()->click();
            }
        });
        responder.start();
        QTest::mouseClick(v->bTGuardar, Qt::LeftButton);
        // The whole list is compared, so a second box would fail as well as a missing one. It
        // retries because the box may come after the click has returned.
        QTRY_COMPARE(mostrados, QStringList{"Tolvenir: " + duplicado(QStringLiteral("uno"))});
        responder.stop();
        // The focus must still reach the clicked button although a modal box came up on the way.
        QCOMPARE(v->focusWidget(), v->bTGuardar);
        QCOMPARE(lineas(), (QStringList{"Uno=1", "un=2"}));
        QCOMPARE(leerBytes(asignacionJunto()), QByteArray("Uno=1\r\nun=2\r\n"));
        QCOMPARE(editor()->text(), QStringLiteral("un"));
    }

    void abrirRespondiendoNoYSi()
    {
        abrirVentanaCon({"a=1"});
        const QString titulo = QStringLiteral("Selección de fichero de asignación");
        const QString pregunta = QStringLiteral("Se reemplazará la lista actual por la nueva ¿desea continuar?");
        const QString lista = carpeta->filePath(QStringLiteral("lista.txt"));
        // The last line has no line end, which must not keep it from being read.
        escribirBytes(lista, "x=1\r\ny=2");

        falsos->esperarAbrirFichero(titulo, QString());  // cancelled: nothing asked
        // Called directly instead of clicked, so the focus stays in the table and nothing is saved
        // yet.
        v->BitBtn1Click();
        QCOMPARE(falsos->ultimoDialogoFichero.filtro,
                 QStringLiteral("Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*"));
        // Filters count from 1. In the fake dialog an answer of 0 leaves the number as it was.
        QCOMPARE(falsos->ultimoDialogoFichero.indiceFiltro, 1);
        QCOMPARE(falsos->ultimoDialogoFichero.fichero, QString());

        // Picks the second filter and then answers No: the list stays, but file and filter must
        // still be remembered for the next dialog.
        falsos->esperarAbrirFichero(titulo, lista, 2);
        falsos->esperarPregunta(pregunta, false);
        QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), QStringList{"a=1"});
        QCOMPARE(leerBytes(lista), QByteArray("x=1\r\ny=2"));

        // The dialog offers the file and the filter chosen last time.
        falsos->esperarAbrirFichero(titulo, lista);
        falsos->esperarPregunta(pregunta, true);
        QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        // Both values come from the dialog whose question was answered No, not from a list that
        // was loaded.
        QCOMPARE(falsos->ultimoDialogoFichero.fichero, lista);
        QCOMPARE(falsos->ultimoDialogoFichero.indiceFiltro, 2);
        QCOMPARE(lineas(), (QStringList{"x=1", "y=2"}));
        // A new list puts the current cell back on the first row.
        QCOMPARE(fila(), 0);
        comprobarEditor();
        // The file is not changed, asignacion.txt only at the next save.
        QCOMPARE(leerBytes(lista), QByteArray("x=1\r\ny=2"));
        // The first mouse click took the focus from the table and saved the list of that moment,
        // "a=1"; loading the new list writes nothing.
        QCOMPARE(leerBytes(asignacionJunto()), QByteArray("a=1\r\n"));

        // A list that cannot be opened leaves the table as it was.
        const QString noExiste = carpeta->filePath(QStringLiteral("no_existe.txt"));
        falsos->esperarAbrirFichero(titulo, noExiste);
        // The question comes before the file is opened, so even a list that does not exist is
        // confirmed first.
        falsos->esperarPregunta(pregunta, true);
        falsos->esperarError(QStringLiteral("Cannot open file %1.").arg(noExiste));
        QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), (QStringList{"x=1", "y=2"}));
    }

    void abrirListaConDuplicados_data()
    {
        QTest::addColumn<bool>("sinDuplicados");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("Sin duplicados") << true << QStringList{"p=1"};
        QTest::newRow("con duplicados") << false << QStringList{"p=1", "P=2"};
    }

    // With the rule on, loading stops at the first duplicate: "p=1" stays, "P=2" raises the box,
    // and "q=3" after it is not read. With the rule off all three lines arrive.
    void abrirListaConDuplicados()
    {
        QFETCH(bool, sinDuplicados);
        QFETCH(QStringList, esperadas);
        abrirVentanaCon({"a=1"});
        if (!sinDuplicados)
            QTest::mouseClick(v->opAsignacionSinDuplicados, Qt::LeftButton);
        QCOMPARE(v->opAsignacionSinDuplicados->isChecked(), sinDuplicados);
        const QString lista = carpeta->filePath(QStringLiteral("dup.txt"));
        escribirBytes(lista, "p=1\r\nP=2\r\nq=3\r\n");
        falsos->esperarAbrirFichero(QStringLiteral("Selección de fichero de asignación"), lista);
        falsos->esperarPregunta(QStringLiteral("Se reemplazará la lista actual por la nueva ¿desea continuar?"), true);
        if (sinDuplicados)
            falsos->esperarError(duplicado(QStringLiteral("P")));
        else
            esperadas << QStringLiteral("q=3");
        // Prompts are matched in order: file dialog, question, and then the error box if the rule
        // is on.
        QTest::mouseClick(v->BitBtn1, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), esperadas);
    }

    void sinDuplicadosActivadoDespues()
    {
        abrirVentana();
        // Turns the rule off first, since otherwise the second code could not be entered.
        QTest::mouseClick(v->opAsignacionSinDuplicados, Qt::LeftButton);
        QVERIFY(!v->opAsignacionSinDuplicados->isChecked());
        v->tablaAsignacion->setFocus();
        escribir(QStringLiteral("k"));
        tecla(Qt::Key_Tab);
        escribir(QStringLiteral("1"));
        tecla(Qt::Key_Down);
        // Down keeps the folder column, so this steps back to the code cell of the new row.
        tecla(Qt::Key_Backtab);
        escribir(QStringLiteral("K"));
        tecla(Qt::Key_Tab);
        escribir(QStringLiteral("2"));
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2"}));

        QTest::mouseClick(v->opAsignacionSinDuplicados, Qt::LeftButton);
        QVERIFY(v->opAsignacionSinDuplicados->isChecked());
        // Turning the rule on removes nothing that is already in the list.
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2"}));
        v->tablaAsignacion->setFocus();
        QCOMPARE(fila(), 1);
        QCOMPARE(columna(), 1);
        // Row 1 now breaks the rule, so even a change to its folder is refused: the "3" is not
        // stored and "K=2" stays until the row is left.
        escribir(QStringLiteral("3"));
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2"}));
        falsos->esperarError(duplicado(QStringLiteral("K")));
        tecla(Qt::Key_Up);
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2"}));
        // The first of the two may still change.
        tecla(Qt::Key_End);
        escribir(QStringLiteral("0"));
        // Only the later row of the pair counts as the duplicate, so the earlier one can still be
        // edited.
        QCOMPARE(lineas(), (QStringList{"k=10", "K=2"}));
    }

    void inicioConDuplicadosYLaReglaActiva()
    {
        escribirBytes(asignacionJunto(), "k=1\r\nK=2\r\n");
        // The settings file is written in a single-byte encoding, so the accented letter of the
        // section name is given as one byte.
        escribirBytes(rutas.rutaFicheroIni(), "[Asignaci\xf3n carpetas]\r\nDuplicados=1\r\n");
        abrirVentana();
        // Reading at start accepts duplicates even with the rule on, unlike opening a list with
        // the button, which stops at the first one.
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2"}));
        QVERIFY(v->opAsignacionSinDuplicados->isChecked());
        // Goes to the last row first, since Down adds a row only from there.
        tecla(Qt::Key_Down, Qt::ControlModifier);
        tecla(Qt::Key_Down);
        escribir(QStringLiteral("k"));
        // The very first character is already a taken code, so the new row is stored without one.
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2", "="}));
        falsos->esperarError(duplicado(QStringLiteral("k")));
        tecla(Qt::Key_Up);
        QCOMPARE(falsos->fallos(), QStringList());
        // The new row held no code that was taken: it was blank, and went.
        QCOMPARE(lineas(), (QStringList{"k=1", "K=2"}));
    }

    void inicioConDuplicadosPermitidos()
    {
        // With 0 the same kind of typing as in the test before raises no box, and "K" is stored
        // next to "k".
        escribirBytes(rutas.rutaFicheroIni(), "[Asignaci\xf3n carpetas]\r\nDuplicados=0\r\n");
        abrirVentanaCon({"k=1"});
        QVERIFY(!v->opAsignacionSinDuplicados->isChecked());
        tecla(Qt::Key_Down);
        escribir(QStringLiteral("K"));
        tecla(Qt::Key_Up);
        QCOMPARE(lineas(), (QStringList{"k=1", "K="}));
    }

    void asignacionQueNoSePuedeEscribir_data()
    {
        QTest::addColumn<bool>("alSalirDeLaTabla");
        QTest::newRow("Guardar") << false;
        QTest::newRow("salida de la tabla") << true;
    }

    void asignacionQueNoSePuedeEscribir()
    {
        QFETCH(bool, alSalirDeLaTabla);
        abrirVentanaCon({"a=1"});
        // A folder with the file's name makes creating the file fail for every user, which file
        // permissions would not do for root.
        QVERIFY(QDir().mkdir(asignacionJunto()));
        falsos->esperarError(QStringLiteral("Cannot create file %1.").arg(asignacionJunto()));
        if (alSalirDeLaTabla) {
            // Leaving the table is enough to save, and so to fail once; no button is clicked.
            v->BitBtn1->setFocus(Qt::MouseFocusReason);
        } else {
            v->bTGuardar->setFocus(Qt::MouseFocusReason);
            // The focus change has already tried a save and failed. Checking here keeps that box
            // apart from the one raised by the click.
            QCOMPARE(falsos->fallos(), QStringList());
            falsos->esperarError(QStringLiteral("Cannot create file %1.").arg(asignacionJunto()));
            // click() moves no focus, so exactly one more save is tried.
            v->bTGuardar->click();
        }
        QCOMPARE(falsos->fallos(), QStringList());
        // A failed save leaves the list in memory as it was.
        QCOMPARE(lineas(), QStringList{"a=1"});
        QVERIFY(QFileInfo(asignacionJunto()).isDir());
    }

    void asignacionIlegibleAlInicio()
    {
        escribirBytes(rutas.rutaFicheroIni(), "[Base datos]\r\nUsuario=scott\r\n[Asignaci\xf3n carpetas]\r\nDuplicados=0\r\n");
        escribirBytes(rutas.carpetaEjecutable() + QStringLiteral("sql.txt"), "SELECT 1");
        QVERIFY(QDir().mkdir(asignacionJunto()));
        falsos->esperarError(QStringLiteral("Cannot open file %1.").arg(asignacionJunto()));
        // Built without being shown: the error must come from the constructor itself.
        v = std::make_unique<TformMenuPrincipal>(rutas, falsos);
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), QStringList());
        // The later steps still ran, the duplicate rule among them.
        QCOMPARE(v->txtUsuario->text(), QStringLiteral("scott"));
        QVERIFY(!v->opAsignacionSinDuplicados->isChecked());
        // The check box and the model each hold the rule, and the settings must reach both.
        QVERIFY(!v->modeloAsignacion->sinDuplicados());
        QCOMPARE(v->txtSQL->texto(), QStringLiteral("SELECT 1"));
    }

    void inicioLeeAsignacionSinCambiarla()
    {
        // Mixes line ends and odd lines: a second "=", no "=", nothing at all, a missing code, and
        // no line end at the close.
        escribirBytes(asignacionJunto(), "A=B=C\nZ\r\n\r\n=x");
        abrirVentana();
        QCOMPARE(lineas(), (QStringList{"A=B=C", "Z", "", "=x"}));
        // An empty code is looked up like any other and finds the line "=x".
        QCOMPARE(v->obtenerCarpetaDestinoAsignada(QString()), QStringLiteral("x") + separadorRuta());
        QTest::mouseClick(v->bTGuardar, Qt::LeftButton);
        // The text of each line is saved as it was read, odd lines included; only the line ends
        // change, all of them to CR LF.
        QCOMPARE(leerBytes(asignacionJunto()), QByteArray("A=B=C\r\nZ\r\n\r\n=x\r\n"));
    }

    void anadirConElBoton_data()
    {
        QTest::addColumn<QStringList>("antes");
        QTest::addColumn<int>("filaActual");
        QTest::addColumn<std::optional<QString>>("respuesta");
        QTest::addColumn<QStringList>("despues");
        QTest::addColumn<QString>("error");
        // Asked of the model instead of written out, so the expected rows follow whatever default
        // folder it uses.
        const QString r = ModeloAsignacion::carpetaPorDefecto();
        const QStringList abc{"a=1", "b=2", "c=3"};
        QTest::newRow("código") << abc << 1 << std::optional<QString>(QStringLiteral("n"))
                                << QStringList{"a=1", "n=" + r, "b=2", "c=3"} << QString();
        // Cancelling the prompt does not cancel the row: it is inserted with the default folder
        // and no code.
        QTest::newRow("Cancel") << abc << 1 << std::optional<QString>()
                                << QStringList{"a=1", "=" + r, "b=2", "c=3"} << QString();
        // A current row that is blank is filled in, so the list does not grow; otherwise a new row
        // goes in above the current one.
        QTest::newRow("fila en blanco") << QStringList{"a=1", "=", "c=3"} << 1
                                        << std::optional<QString>(QStringLiteral("n"))
                                        << QStringList{"a=1", "n=" + r, "c=3"} << QString();
        QTest::newRow("tabla vacía") << QStringList{} << 0 << std::optional<QString>(QStringLiteral("n"))
                                     << QStringList{"n=" + r} << QString();
        // "A" collides with "a" because case does not count; the row is refused whole and the list
        // stays as it was.
        QTest::newRow("duplicado") << abc << 1 << std::optional<QString>(QStringLiteral("A")) << abc
                                   << duplicado(QStringLiteral("A"));
    }

    void anadirConElBoton()
    {
        QFETCH(QStringList, antes);
        QFETCH(int, filaActual);
        QFETCH(std::optional<QString>, respuesta);
        QFETCH(QStringList, despues);
        QFETCH(QString, error);
        abrirVentanaCon(antes);
        // Starts in the folder column, so that the check at the end shows that the column is kept.
        irA(filaActual, 1);
        falsos->esperarTexto(QStringLiteral("Código"), respuesta);
        if (!error.isEmpty())
            falsos->esperarError(error);
        QTest::mouseClick(v->bTInsertar, Qt::LeftButton);
        QCOMPARE(falsos->fallos(), QStringList());
        QCOMPARE(lineas(), despues);
        // The new row takes the number of the one that was current, which moves down.
        QCOMPARE(fila(), filaActual);
        QCOMPARE(columna(), 1);
        comprobarEditor();
    }
};

int main(int argc, char **argv)
{
    // Only the private session of scripts/probar.sh may hold test passwords: elsewhere the
    // password store is made unreachable, so the user's own keyring is never touched.
    if (qgetenv("TOLVENIR_EXIGIR_PG") != "1")
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvenir-pruebas-sin-bus");
    // Built only after the address is set: a process that has already connected to the session bus
    // keeps that connection.
    QApplication aplicacion(argc, argv);
    PruebaAsignacionVentana prueba;
    // The result is 0 only when no test failed, and it becomes the exit code of the process.
    return QTest::qExec(&prueba, argc, argv);
}

#include "pruebaAsignacionVentana.moc"
