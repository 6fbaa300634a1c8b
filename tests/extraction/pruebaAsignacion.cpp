/*
 * Exercises a table model that holds text lines of the form code=folder, from looking up a folder
 * to loading, saving and editing the lines. The slots create their own models, fill them from a
 * list or from a file in a shared temporary folder, act on them and compare the resulting lines.
 * Data slots supply the rows for the slot of the same name without the suffix. Two ideas run
 * through the cases: a line splits at its first equals sign, and an empty table still shows one
 * blank row that is not among its lines.
 */
#include "errorExtraccion.h"
#include "listaAsignacion.h"
#include "modeloAsignacion.h"
#include "rutasPrograma.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Lets QVariant hold this type, which QSignalSpy needs in order to record signal arguments of it.
Q_DECLARE_METATYPE(ModeloAsignacion::MotivoRechazo)

class PruebaAsignacion : public QObject {
    Q_OBJECT

private:
    // Shared by all slots and deleted with the test object. Files stay in it between slots, so a
    // name used twice meets the earlier contents.
    QTemporaryDir carpeta_;

    // Writes without text mode, so line breaks reach the disk exactly as given. The file closes
    // when the function returns, and the caller can open the path at once.
    QString escribir(const QString &nombre, const QByteArray &bytes)
    {
        const QString ruta = carpeta_.filePath(nombre);
        QFile f(ruta);
        // A short write counts as a failure too. qFatal ends the whole run, because the cases
        // after it would test the wrong bytes.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return ruta;
    }
    // The marker text keeps a file that cannot be opened apart from an empty one, a difference
    // guardarTablaVacia depends on.
    static QByteArray leer(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QString sep() { return QString(separadorRuta()); }

private slots:
    void initTestCase() { QVERIFY(carpeta_.isValid()); }

    // The expected text is the folder with a separator added, or empty when no folder is assigned.
    void busqueda_data()
    {
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperada");
        const QStringList dos{"A=D:\\Uno", "B=D:\\Dos"};
        QTest::newRow("A") << dos << "A" << "D:\\Uno" + sep();
        QTest::newRow("B") << dos << "B" << "D:\\Dos" + sep();
        QTest::newRow("case counts") << dos << "a" << QString();
        QTest::newRow("no row") << dos << "C" << QString();
        QTest::newRow("prefix is no match") << QStringList{"AB=x"} << "A" << QString();
        QTest::newRow("last match wins") << QStringList{"X=D:\\Uno", "X=D:\\Dos"} << "X"
                                         << "D:\\Dos" + sep();
        QTest::newRow("folder ending in separator") << QStringList{"X=C:\\"} << "X"
                                                    << "C:\\" + sep();
        // A row without a folder is no assignment: nothing is ever copied to the root folder.
        QTest::newRow("empty folder") << QStringList{"X="} << "X" << QString();
        // The last matching row decides even when its folder is empty; the search does not fall
        // back to D:\Uno.
        QTest::newRow("empty folder last") << QStringList{"X=D:\\Uno", "X="} << "X" << QString();
        QTest::newRow("empty code, no rows") << QStringList{} << "" << QString();
        QTest::newRow("code, no rows") << QStringList{} << "A" << QString();
        // A line without an equals sign has an empty code and is all folder. Looking up the empty
        // code therefore finds Z, while A=B=C has the code A.
        QTest::newRow("line without =") << QStringList{"A=B=C", "Z"} << "" << "Z" + sep();
        QTest::newRow("folder holding =") << QStringList{"A=B=C", "Z"} << "A" << "B=C" + sep();
        // The blank line does match the empty code, but it has no folder, so the result is empty
        // as well.
        QTest::newRow("blank line") << QStringList{"A=1", ""} << "" << QString();
        QTest::newRow("empty code is no wildcard") << QStringList{"A=1"} << "" << QString();
    }
    void busqueda()
    {
        QFETCH(QStringList, lineas);
        QFETCH(QString, codigo);
        QFETCH(QString, esperada);
        ModeloAsignacion modelo;
        modelo.establecerLineas(lineas);
        QCOMPARE(modelo.obtenerCarpetaDestinoAsignada(codigo), esperada);
    }

    // CR LF, a lone LF and a lone CR each end a line when read. Saving writes CR LF after every
    // line, the last one included, so guardado can differ from bytes.
    void lectura_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QByteArray>("guardado");
        const QStringList ab{"A=1", "B=2"};
        const QByteArray abCrLf("A=1\r\nB=2\r\n");
        QTest::newRow("CR LF") << abCrLf << ab << abCrLf;
        QTest::newRow("no final break") << QByteArray("A=1\r\nB=2") << ab << abCrLf;
        QTest::newRow("lone LF") << QByteArray("A=1\nB=2\n") << ab << abCrLf;
        QTest::newRow("lone CR") << QByteArray("A=1\rB=2\r") << ab << abCrLf;
        // The first CR ends A=1 and the CR LF after it ends an empty line, hence three lines. In
        // the next case LF and CR likewise count as two breaks.
        QTest::newRow("CR CR LF") << QByteArray("A=1\r\r\nB=2") << QStringList{"A=1", "", "B=2"}
                                  << QByteArray("A=1\r\n\r\nB=2\r\n");
        QTest::newRow("LF CR") << QByteArray("A=1\n\rB=2") << QStringList{"A=1", "", "B=2"}
                               << QByteArray("A=1\r\n\r\nB=2\r\n");
        // The length 22 is given because the literal holds a zero byte, where the constructor
        // would otherwise stop. Reading ends at that byte: D and the whole line E=5 are dropped,
        // and the save contains just the three lines kept.
        QTest::newRow("byte 0 in third line")
            << QByteArray("A=1\r\nB=2\r\nC=3\0D\r\nE=5\r\n", 22) << QStringList{"A=1", "B=2", "C=3"}
            << QByteArray("A=1\r\nB=2\r\nC=3\r\n");
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QByteArray();
        // A single break makes one empty line, whereas an empty file makes none, and saving keeps
        // the two apart.
        QTest::newRow("one break") << QByteArray("\r\n") << QStringList{""} << QByteArray("\r\n");
        QTest::newRow("line forms") << QByteArray("A=B=C\r\nZ\r\n=X\r\n")
                                    << QStringList{"A=B=C", "Z", "=X"}
                                    << QByteArray("A=B=C\r\nZ\r\n=X\r\n");
        QTest::newRow("nothing trimmed") << QByteArray(" a = b \t\r\n") << QStringList{" a = b \t"}
                                         << QByteArray(" a = b \t\r\n");
        // Without a byte order mark, D1 and 80 are read as Ñ and €, and they are saved as the same
        // single bytes.
        QTest::newRow("Windows-1252") << QByteArray("\xD1=\x80\r\n") << QStringList{"Ñ=€"}
                                      << QByteArray("\xD1=\x80\r\n");
        // The mark selects UTF-8, does not become part of the first code and is written again on
        // saving. Only the line break changes, from LF to CR LF.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFK=\xCE\xA9\n")
                                        << QStringList{"K=Ω"}
                                        << QByteArray("\xEF\xBB\xBFK=\xCE\xA9\r\n");
        // As Notepad saves "Unicode": its zero bytes end no line.
        QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFEK\0=\0\xA9\x03\r\0\n\0", 12)
                                         << QStringList{"K=Ω"}
                                         << QByteArray("\xEF\xBB\xBFK=\xCE\xA9\r\n");
    }
    // Loads and saves with the same model but to a second file, so the bytes compared come from
    // guardarLista and not from the fixture. The rows reuse both names, which means that each save
    // must replace what the previous one left.
    void lectura()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lineas);
        QFETCH(QByteArray, guardado);
        const QString ruta = escribir(QStringLiteral("lista.txt"), bytes);
        ModeloAsignacion modelo;
        modelo.cargarLista(ruta, true);
        QCOMPARE(modelo.lineas(), lineas);
        const QString salida = carpeta_.filePath(QStringLiteral("asignacion.txt"));
        modelo.guardarLista(salida);
        QCOMPARE(leer(salida), guardado);
    }

    void codigoYCarpetaDeLinea()
    {
        ModeloAsignacion modelo;
        modelo.establecerLineas({"A=B=C", "Z", ""});
        QCOMPARE(modelo.codigo(0), QStringLiteral("A"));
        QCOMPARE(modelo.carpeta(0), QStringLiteral("B=C"));
        // Z has an empty code but is not a blank row, since its folder holds text. A row counts as
        // blank when both parts are empty.
        QCOMPARE(modelo.codigo(1), QString());
        QCOMPARE(modelo.carpeta(1), QStringLiteral("Z"));
        QVERIFY(!modelo.filaEnBlanco(1));
        QVERIFY(modelo.filaEnBlanco(2));
        QCOMPARE(modelo.data(modelo.index(0, 1)).toString(), QStringLiteral("B=C"));
        QCOMPARE(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        QCOMPARE(modelo.headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Carpeta destino"));
    }

    void guardarTablaVacia()
    {
        const QString ruta = carpeta_.filePath(QStringLiteral("vacia.txt"));
        // The file starts with contents, so the check for zero bytes shows that saving an empty
        // table truncates it instead of skipping the write.
        escribir(QStringLiteral("vacia.txt"), "old contents\r\n");
        ModeloAsignacion modelo;
        modelo.guardarLista(ruta);
        QCOMPARE(leer(ruta), QByteArray());
        // Puts a line in first, so that the count of 0 afterwards proves that loading an empty
        // file clears the table.
        modelo.establecerLineas({"x=1"});
        modelo.cargarLista(ruta, true);
        QCOMPARE(modelo.numeroFilas(), 0);
        QCOMPARE(modelo.rowCount(), 1);  // the shown blank row
    }

    void guardarFalla()
    {
        // A folder under the target name makes opening for writing fail. The error must name the
        // path and the lines in memory must stay as they were.
        const QString ruta = carpeta_.filePath(QStringLiteral("es_carpeta"));
        QVERIFY(QDir().mkpath(ruta));
        ModeloAsignacion modelo;
        modelo.establecerLineas({"a=1"});
        try {
            modelo.guardarLista(ruta);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Cannot create file " + ruta);
        }
        QCOMPARE(modelo.lineas(), QStringList{"a=1"});
    }

    void reglaAlLeer_data()
    {
        QTest::addColumn<bool>("regla");
        QTest::addColumn<bool>("alInicio");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("error");
        // p and P are the same code, because case is ignored here, unlike in the folder lookup.
        // The pairs =a, =b and Z, Z are no duplicates, since their codes are empty.
        const QStringList todas{"=a", "=b", "Z", "Z", "p=1", "P=2", "q=3"};
        // Loading stops at P=2: the lines before it stay in the table, and q=3 after it is never
        // reached.
        QTest::newRow("rule on") << true << false << QStringList{"=a", "=b", "Z", "Z", "p=1"}
                                 << "A key with the name of \"P\" already exists";
        QTest::newRow("rule off") << false << false << todas << QString();
        // cargarAlInicio takes all the lines and reports nothing, even with the rule switched on.
        QTest::newRow("load at start") << true << true << todas << QString();
    }
    void reglaAlLeer()
    {
        QFETCH(bool, regla);
        QFETCH(bool, alInicio);
        QFETCH(QStringList, lineas);
        QFETCH(QString, error);
        const QString ruta = escribir(QStringLiteral("dup.txt"), "=a\r\n=b\r\nZ\r\nZ\r\np=1\r\nP=2\r\nq=3\r\n");
        ModeloAsignacion modelo;
        // The old line must be gone in each case, also when the load ends in an error. A file that
        // cannot be opened is different: abrirFalla expects the old lines to remain.
        modelo.establecerLineas({"old=1"});
        modelo.establecerSinDuplicados(regla);
        QString mensaje;
        try {
            if (alInicio)
                modelo.cargarAlInicio(ruta);
            else
                modelo.cargarLista(ruta, true);
        } catch (const std::runtime_error &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QCOMPARE(mensaje, error);
        QCOMPARE(modelo.lineas(), lineas);
    }

    void abrirFalla()
    {
        const QString carpeta = carpeta_.filePath(QStringLiteral("una_carpeta"));
        QVERIFY(QDir().mkpath(carpeta));
        ModeloAsignacion modelo;
        modelo.establecerLineas({"a=1"});
        // Tries a folder and a missing file. Both fail before the table is touched, so a=1 is
        // still there after each attempt.
        for (const QString &ruta : {carpeta, carpeta_.filePath(QStringLiteral("no_existe.txt"))}) {
            try {
                modelo.cargarLista(ruta, true);
                QFAIL("no error");
            } catch (const std::runtime_error &e) {
                QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file " + ruta);
            }
            QCOMPARE(modelo.lineas(), QStringList{"a=1"});
        }
        // At start a missing file is no error, a folder standing there is.
        modelo.cargarAlInicio(carpeta_.filePath(QStringLiteral("no_existe.txt")));
        QCOMPARE(modelo.lineas(), QStringList{"a=1"});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, modelo.cargarAlInicio(carpeta));
    }

    // An empty rechazo means that the edit must be accepted; otherwise it is the exact message
    // expected, and despues equals antes.
    void edicion_data()
    {
        QTest::addColumn<QStringList>("antes");
        QTest::addColumn<bool>("regla");
        QTest::addColumn<int>("fila");
        QTest::addColumn<int>("columna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("despues");
        QTest::addColumn<QString>("rechazo");
        const QString igual = QStringLiteral("Key may not contain equals sign (\"=\")");
        const auto dup = [](const char *c) {
            return QStringLiteral("A key with the name of \"%1\" already exists").arg(QLatin1String(c));
        };
        const int cod = ModeloAsignacion::columnaCodigo;
        const int car = ModeloAsignacion::columnaCarpeta;
        QTest::newRow("code") << QStringList{"a=1"} << true << 0 << cod << "b"
                              << QStringList{"b=1"} << QString();
        QTest::newRow("folder") << QStringList{"a=1"} << true << 0 << car << "D:\\x"
                                << QStringList{"a=D:\\x"} << QString();
        // With an equals sign in the code, the line would become a=b=1 and read back as code a
        // with folder b=1. In a folder the sign does no harm, because the line splits at the first
        // one.
        QTest::newRow("= in code") << QStringList{"a=1"} << true << 0 << cod << "a=b"
                                   << QStringList{"a=1"} << igual;
        QTest::newRow("= in folder") << QStringList{"a=1"} << true << 0 << car << "x=y"
                                     << QStringList{"a=x=y"} << QString();
        QTest::newRow("typed into shown row") << QStringList{} << true << 0 << cod << "k"
                                              << QStringList{"k="} << QString();
        QTest::newRow("folder typed into shown row") << QStringList{} << true << 0 << car << "f"
                                                     << QStringList{"=f"} << QString();
        // The edit counts as accepted, yet no line is created: an empty text does not turn the
        // shown row into a real one.
        QTest::newRow("nothing typed into shown row") << QStringList{} << true << 0 << car << ""
                                                      << QStringList{} << QString();
        // The message quotes the text as typed, a, and not the code A already in the table.
        QTest::newRow("duplicate other case") << QStringList{"A=1", "B=2"} << true << 1 << cod << "a"
                                              << QStringList{"A=1", "B=2"} << dup("a");
        QTest::newRow("duplicate, rule off") << QStringList{"A=1", "B=2"} << false << 1 << cod << "a"
                                             << QStringList{"A=1", "a=2"} << QString();
        // A row is not compared with itself, so the case of its own code can be changed.
        QTest::newRow("same code own row") << QStringList{"A=1", "B=2"} << true << 1 << cod << "b"
                                           << QStringList{"A=1", "b=2"} << QString();
        QTest::newRow("empty codes no duplicates") << QStringList{"=1", "b=2"} << true << 1 << cod << ""
                                                   << QStringList{"=1", "=2"} << QString();
        QTest::newRow("rows without = not compared") << QStringList{"Z", "b=2"} << true << 1 << cod << ""
                                                     << QStringList{"Z", "=2"} << QString();
        // Editing a folder checks the code of that row as well. K in row 1 repeats k in row 0 and
        // is refused, while the next case edits row 0 and passes, because the repetition comes
        // after it.
        QTest::newRow("folder of later duplicate") << QStringList{"k=1", "K=2"} << true << 1 << car << "3"
                                                   << QStringList{"k=1", "K=2"} << dup("K");
        QTest::newRow("folder of first duplicate") << QStringList{"k=1", "K=2"} << true << 0 << car << "3"
                                                   << QStringList{"k=3", "K=2"} << QString();
        QTest::newRow("code of later duplicate") << QStringList{"k=1", "K=2"} << true << 1 << cod << "x"
                                                 << QStringList{"k=1", "x=2"} << QString();
        // Writing back the same folder leaves the line as Z and not =Z. A real change to either
        // part, as in the next two cases, rewrites it with an equals sign.
        QTest::newRow("line keeps its form") << QStringList{"Z"} << true << 0 << car << "Z"
                                             << QStringList{"Z"} << QString();
        QTest::newRow("line takes the form on a code") << QStringList{"Z"} << true << 0 << cod << "c"
                                                       << QStringList{"c=Z"} << QString();
        QTest::newRow("line takes the form on a folder") << QStringList{"Z"} << true << 0 << car << "Y"
                                                         << QStringList{"=Y"} << QString();
    }
    void edicion()
    {
        QFETCH(QStringList, antes);
        QFETCH(bool, regla);
        QFETCH(int, fila);
        QFETCH(int, columna);
        QFETCH(QString, texto);
        QFETCH(QStringList, despues);
        QFETCH(QString, rechazo);
        ModeloAsignacion modelo;
        // The tester follows the model's signals and reports as a test failure anything that
        // breaks the rules for item models, such as a row count that does not fit the rows
        // announced.
        QAbstractItemModelTester tester(&modelo,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Starting rows such as k=1 and K=2 go in with the rule off; the value under test applies
        // from the edit onwards.
        modelo.establecerSinDuplicados(false);
        modelo.establecerLineas(antes);
        modelo.establecerSinDuplicados(regla);
        // Created after the setup, so it counts signals of the edit alone. The fourth argument of
        // the signal carries the message.
        QSignalSpy rechazos(&modelo, &ModeloAsignacion::cambioRechazado);
        const bool tomado = modelo.setData(modelo.index(fila, columna), texto);
        QCOMPARE(tomado, rechazo.isEmpty());
        QCOMPARE(modelo.lineas(), despues);
        QCOMPARE(rechazos.size(), rechazo.isEmpty() ? 0 : 1);
        if (!rechazo.isEmpty())
            QCOMPARE(rechazos.at(0).at(3).toString(), rechazo);
        // With no lines left the view still has one row, hence the minimum of 1.
        QCOMPARE(modelo.rowCount(), qMax(1, int(despues.size())));
    }

    void reglaSeActivaSinRevisar()
    {
        ModeloAsignacion modelo;
        modelo.establecerSinDuplicados(false);
        modelo.establecerLineas({"k=1"});
        QVERIFY(!modelo.cambiarCelda(1, 0, "x"));  // out of range: nothing
        modelo.insertarFilaEn(1);
        // False comes back here although the code is stored, and also above where no such row
        // exists. The result therefore does not tell whether a cell changed.
        QVERIFY(!modelo.cambiarCelda(1, ModeloAsignacion::columnaCodigo, "K"));
        QCOMPARE(modelo.lineas(), (QStringList{"k=1", "K="}));
        // Switching the rule on neither removes nor reports the duplicate already in the table.
        modelo.establecerSinDuplicados(true);
        QCOMPARE(modelo.lineas(), (QStringList{"k=1", "K="}));
        // For a given row just the rows before it count: K in row 1 repeats k in row 0, but not
        // the other way round. With -1 the whole table is searched, and an empty code is not a
        // duplicate.
        QVERIFY(modelo.esCodigoDuplicado(1, "K"));
        QVERIFY(!modelo.esCodigoDuplicado(0, "K"));
        QVERIFY(modelo.esCodigoDuplicado(-1, "k"));
        QVERIFY(!modelo.esCodigoDuplicado(-1, ""));
        QVERIFY_THROWS_EXCEPTION(ErrorExtraccion, modelo.insertarCodigo(0, "k", "/"));
    }

    void insertarYEliminar()
    {
        ModeloAsignacion modelo;
        QAbstractItemModelTester tester(&modelo,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        modelo.establecerLineas({"a=1", "b=2", "c=3"});
        // An inserted row is stored as a lone equals sign, not as an empty line, and still counts
        // as blank.
        modelo.insertarFilaEn(1);
        QCOMPARE(modelo.lineas(), (QStringList{"a=1", "=", "b=2", "c=3"}));
        QVERIFY(modelo.filaEnBlanco(1));
        modelo.eliminarFila(1);
        QCOMPARE(modelo.lineas(), (QStringList{"a=1", "b=2", "c=3"}));
        // The number of rows is a valid position and appends at the end.
        modelo.insertarFilaEn(modelo.numeroFilas());
        QCOMPARE(modelo.lineas().last(), QStringLiteral("="));
        // Row 3 is the one just appended. Row 7 does not exist, and deleting it is ignored, which
        // leaves three rows.
        modelo.eliminarFila(3);
        modelo.eliminarFila(7);
        QCOMPARE(modelo.numeroFilas(), 3);
        modelo.eliminarTodas();
        QCOMPARE(modelo.numeroFilas(), 0);
        QCOMPARE(modelo.rowCount(), 1);
        modelo.eliminarFila(0);  // only the shown row: nothing happens
        QCOMPARE(modelo.rowCount(), 1);
        // The table goes from the shown row to a real blank one and back. rowCount is 1 at both
        // ends, so numeroFilas is what tells them apart.
        modelo.insertarFilaEn(0);
        QCOMPARE(modelo.lineas(), QStringList{"="});
        modelo.eliminarFila(0);
        QCOMPARE(modelo.numeroFilas(), 0);
        QCOMPARE(modelo.rowCount(), 1);
    }

    void insertarCodigo()
    {
        ModeloAsignacion modelo;
        QAbstractItemModelTester tester(&modelo,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString raiz = ModeloAsignacion::carpetaPorDefecto();
        // The returned number is the row where the code ended up. No rule is set in this slot, so
        // the refusal of A further down shows that a new model starts with duplicates forbidden.
        QCOMPARE(modelo.insertarCodigo(0, "a", raiz), 0);  // into the shown row
        QCOMPARE(modelo.lineas(), QStringList{"a=" + raiz});
        QCOMPARE(modelo.insertarCodigo(0, "b", raiz), 0);  // at the current row's position
        QCOMPARE(modelo.lineas(), (QStringList{"b=" + raiz, "a=" + raiz}));
        modelo.insertarFilaEn(2);
        // A blank row at the position is filled, so the table stays at three rows; a row with
        // contents would be pushed down instead.
        QCOMPARE(modelo.insertarCodigo(2, "c", raiz), 2);  // fills the blank row
        QCOMPARE(modelo.insertarCodigo(1, "", raiz), 1);    // Cancel gives an empty code
        QCOMPARE(modelo.lineas(), (QStringList{"b=" + raiz, "=" + raiz, "a=" + raiz, "c=" + raiz}));
        try {
            // The existing a is in row 2, below the insertion point, so a new code is compared
            // with later rows too. Both refused codes leave the table at four rows.
            modelo.insertarCodigo(0, "A", raiz);
            QFAIL("no error");
        } catch (const ErrorExtraccion &e) {
            QCOMPARE(QString::fromUtf8(e.what()), "A key with the name of \"A\" already exists");
        }
        QVERIFY_THROWS_EXCEPTION(ErrorExtraccion, modelo.insertarCodigo(0, "x=y", raiz));
        QCOMPARE(modelo.numeroFilas(), 4);
    }

    void restablecerLinea()
    {
        ModeloAsignacion modelo;
        modelo.establecerLineas({"Z"});
        // Keeps the raw line, because the edit turns Z into =Y. Putting the folder back through
        // the cell could not bring back the form without an equals sign, whereas establecerLinea
        // restores the text as it was.
        const QString antes = modelo.linea(0);
        QVERIFY(!modelo.cambiarCelda(0, ModeloAsignacion::columnaCarpeta, "Y"));
        modelo.establecerLinea(0, antes);
        QCOMPARE(modelo.lineas(), QStringList{"Z"});
    }
};

QTEST_GUILESS_MAIN(PruebaAsignacion)
#include "pruebaAsignacion.moc"
