// The box built for large text (the log pane, the query box with a long line) takes the keys
// of any text box; its text is compared after each script of keys.
#include "CajaTextoGrande.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

// Drives a CajaTextoGrande with simulated keys, program calls and accessibility calls, then
// compares its text, caret, selection, clipboard and undo state. Scripts written as strings go
// through teclear, which turns them into key events sent straight to the box. The slots ending in
// _data fill tables, and Qt Test runs the slot of the matching name once per row. Each test builds
// its own box, so no text carries over between rows; the clipboard is shared by the whole
// application.
class PruebaCajaTextoGrande : public QObject {
    Q_OBJECT

private:
    // Letters are typed as they stand; {Tecla} or {M-Tecla}, with M among S (Shift) and C
    // (Ctrl), presses a key.
    static void teclear(QWidget *caja, const QString &guion)
    {
        // A key name used in a script needs an entry here, letters pressed with Ctrl included.
        static const QHash<QString, Qt::Key> teclas{
            {"Enter", Qt::Key_Return}, {"Back", Qt::Key_Backspace}, {"Del", Qt::Key_Delete},
            {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
            {"a", Qt::Key_A}, {"c", Qt::Key_C}, {"v", Qt::Key_V}, {"x", Qt::Key_X}, {"z", Qt::Key_Z}};
        // Group 1 holds the modifiers and is empty for a plain key; group 2 holds the key's name.
        // {S-Down} gives "S" and "Down".
        static const QRegularExpression tecla(QStringLiteral("\\{(?:([SC]+)-)?(\\w+)\\}"));
        qsizetype i = 0;
        while (i < guion.size()) {
            // The match must begin exactly at i. An unanchored search would find a key further on,
            // and the jump to its end would skip the letters before it.
            const QRegularExpressionMatch m = tecla.match(guion, i, QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                Qt::KeyboardModifiers mod;
                if (m.captured(1).contains(u'S'))
                    mod |= Qt::ShiftModifier;
                if (m.captured(1).contains(u'C'))
                    mod |= Qt::ControlModifier;
                // On an unknown name this records the failure and returns from teclear alone; the
                // calling test goes on to its next line.
                QVERIFY2(teclas.contains(m.captured(2)), qPrintable(m.captured(2)));
                QTest::keyClick(caja, teclas.value(m.captured(2)), mod);
                i = m.capturedEnd();
            } else {
                const QChar c = guion[i++];
                // The text argument carries the letter as written, so case is kept although the
                // key code is taken from the upper-case form. One UTF-16 unit is sent per event,
                // so a script can't type a surrogate pair whole; pairs belong in the initial text.
                QTest::sendKeyEvent(QTest::Click, caja, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
            }
        }
    }

private slots:
    void teclas_data()
    {
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QString>("guion");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("typing") << QString() << "año 1" << "año 1";
        // The caret starts at the beginning of the text, so {Right} puts it between a and b.
        QTest::newRow("Enter splits the line") << "ab" << "{Right}{Enter}x" << "a\nxb";
        QTest::newRow("Backspace at a line's start joins it") << "ab\ncd" << "{Down}{Home}{Back}" << "abcd";
        QTest::newRow("Delete at a line's end joins the next") << "ab\ncd" << "{End}{Del}" << "abcd";
        // The emoji is two UTF-16 units, yet a single Backspace must remove both.
        QTest::newRow("Backspace takes a pair whole") << "a😀" << "{End}{Back}" << "a";
        QTest::newRow("typing over a selection") << "uno dos" << "{S-End}x" << "x";
        // The selection runs from column 1 of the first line to column 1 of the third, so "u" and
        // "nos" remain and join.
        QTest::newRow("a selection across lines") << "uno\nuna\nunos" << "{Right}{S-Down}{S-Down}{Del}" << "unos";
        QTest::newRow("select all and delete") << "uno\ndos" << "{C-a}{Del}" << "";
        QTest::newRow("copy and paste") << "uno\ndos" << "{S-Down}{C-c}{C-End}{C-v}" << "uno\ndosuno\n";
        // Four steps select "uno " with its space; the cut leaves "dos", and the paste at the end
        // gives "dosuno ".
        QTest::newRow("cut") << "uno dos" << "{S-Right}{S-Right}{S-Right}{S-Right}{C-x}{End}{C-v}" << "dosuno ";
        // One Ctrl+Z takes back all four characters, so consecutive typing counts as a single
        // step.
        QTest::newRow("undo takes back the letters typed") << "uno" << "{End} dos{C-z}" << "uno";
        QTest::newRow("a second undo redoes") << "uno" << "{End} dos{C-z}{C-z}" << "uno dos";
        QTest::newRow("undo of a deletion") << "uno\ndos" << "{C-a}{Del}{C-z}" << "uno\ndos";
        QTest::newRow("up and down keep to the lines") << "abc\nd\nefg" << "{Down}{Down}{Up}{End}x" << "abc\ndx\nefg";
        // Past the length laid out in one piece.
        const QString larga(3 * DisenoLineas::tamanoSegmento + 5, u'x');
        // Backspace drops one x, "ab" is typed, and {Left} puts c between them: "acb".
        QTest::newRow("a long line, typing at its end") << larga << "{End}{Back}ab{Left}c" << larga.chopped(1) + "acb";
        QTest::newRow("a long line, home and end") << "a\n" + larga << "{Down}{End}{Home}{Del}" << "a\n" + larga.chopped(1);
        // One {Right} per character brings the caret to offset tamanoSegmento, the first edge.
        // Backspace removes the character before the edge and y takes its place, at tamanoSegmento
        // - 1.
        QTest::newRow("a long line, across a segment's edge")
            << larga << "{Home}" + QString(DisenoLineas::tamanoSegmento, u'x').replace(u'x', QStringLiteral("{Right}")) + "{Back}y"
            << larga.chopped(1).insert(DisenoLineas::tamanoSegmento - 1, u'y');
    }

    void teclas()
    {
        QFETCH(QString, inicial);
        QFETCH(QString, guion);
        QFETCH(QString, esperado);
        CajaTextoGrande caja;
        caja.resize(300, 200);
        caja.show();
        QVERIFY(QTest::qWaitForWindowExposed(&caja));
        caja.ponerTexto(inicial);
        caja.setFocus();
        teclear(&caja, guion);
        QCOMPARE(caja.textoCompleto(), esperado);
        // Grabbing renders the widget, so the painting code also runs on each row's final text.
        QVERIFY(!caja.grab().isNull());
    }

    // Read-only, as during a batch run: the keys move and select, and change nothing.
    void soloLectura()
    {
        CajaTextoGrande caja;
        caja.ponerTexto(QStringLiteral("uno\ndos"));
        caja.ponerSoloLectura(true);
        // A known word in the clipboard lets the later comparison show that Ctrl+X copied nothing.
        QApplication::clipboard()->setText(QStringLiteral("pegado"));
        teclear(&caja, QStringLiteral("x{Enter}{Del}{Back}{C-v}{S-Down}{C-x}{C-z}"));
        QCOMPARE(caja.textoCompleto(), QStringLiteral("uno\ndos"));
        // Only {S-Down} has an effect: it moves the caret to the second line and selects "uno\n".
        QCOMPARE(caja.posicionCursor(), (PosicionTexto{1, 0}));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("pegado"));
        // The selection outlived the refused cut and undo, and copying it is still allowed.
        teclear(&caja, QStringLiteral("{C-c}"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("uno\n"));
    }

    // What a screen reader reads: offsets in UTF-16 units of the whole text, "\n" between lines.
    void accesible_data()
    {
        QTest::addColumn<QString>("guion");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("seleccionado");
        QTest::newRow("untouched") << "" << 0 << "";
        // "uno\n" takes 4 units and "año😀" takes 5, the emoji counting as two, hence 9.
        QTest::newRow("end of the second line") << "{Down}{End}" << 9 << "";
        QTest::newRow("typing") << "{Down}x" << 5 << "";
        // The anchor stays at 1 while the caret goes to the second line's start, 4; units 1 to 3
        // are "no\n".
        QTest::newRow("a selection across lines") << "{Right}{S-Down}{S-Home}" << 4 << "no\n";
        QTest::newRow("a pair selected whole") << "{Down}{End}{S-Left}" << 7 << "😀";
    }

    void accesible()
    {
        QFETCH(QString, guion);
        QFETCH(int, cursor);
        QFETCH(QString, seleccionado);
        CajaTextoGrande caja;
        caja.resize(300, 200);
        caja.ponerTexto(QStringLiteral("uno\naño😀\ntres"));
        // Qt owns the interface and keeps it for the widget, so it isn't deleted here. It is
        // fetched before the keys are sent, so its answers must follow later edits.
        QAccessibleInterface *interfaz = QAccessible::queryAccessibleInterface(&caja);
        QVERIFY(interfaz);
        QCOMPARE(interfaz->role(), QAccessible::EditableText);
        QVERIFY(!interfaz->state().readOnly);
        QAccessibleTextInterface *texto = interfaz->textInterface();
        QVERIFY(texto);
        teclear(&caja, guion);
        QCOMPARE(texto->characterCount(), caja.textoCompleto().size());
        QCOMPARE(texto->text(0, texto->characterCount()), caja.textoCompleto());
        QCOMPARE(texto->cursorPosition(), cursor);
        QCOMPARE(texto->selectionCount(), seleccionado.isEmpty() ? 0 : 1);
        int desde = -1;
        int hasta = -1;
        texto->selection(0, &desde, &hasta);
        // In rows with no selection the range handed back must read as empty text.
        QCOMPARE(texto->text(desde, hasta), seleccionado);
        caja.ponerSoloLectura(true);
        QVERIFY(interfaz->state().readOnly);
    }

    // Lines read and places set through the interface, past the first piece of the text and
    // after an edit before them; an append counts at once.
    void accesibleEnTextoLargo()
    {
        CajaTextoGrande caja;
        caja.resize(300, 200);
        caja.show();
        QVERIFY(QTest::qWaitForWindowExposed(&caja));
        QStringList lineas;
        for (int i = 0; i < 10000; ++i)
            lineas << QStringLiteral("línea %1").arg(i);
        caja.anadirLineas(lineas);
        QAccessibleInterface *interfaz = QAccessible::queryAccessibleInterface(&caja);
        QVERIFY(interfaz);
        QAccessibleTextInterface *texto = interfaz->textInterface();
        // Moves everything after it by one line and three units, so any offsets remembered from
        // before would be stale.
        interfaz->editableTextInterface()->insertText(0, QStringLiteral("😀\n"));
        const QString linea = QStringLiteral("línea 7000\n");
        const int inicio = int(caja.textoCompleto().indexOf(linea));
        int desde = -1;
        int hasta = -1;
        // Offset inicio + 3 lies inside the line; the piece returned must be the whole line with
        // its break, and the range must cover both.
        QCOMPARE(texto->textAtOffset(inicio + 3, QAccessible::LineBoundary, &desde, &hasta), linea);
        QCOMPARE(std::pair(desde, hasta), std::pair(inicio, inicio + int(linea.size())));
        QCOMPARE(texto->textBeforeOffset(inicio, QAccessible::LineBoundary, &desde, &hasta),
                 QStringLiteral("línea 6999\n"));
        QCOMPARE(texto->textAfterOffset(inicio, QAccessible::LineBoundary, &desde, &hasta),
                 QStringLiteral("línea 7001\n"));
        QCOMPARE(texto->textAtOffset(0, QAccessible::CharBoundary, &desde, &hasta), QStringLiteral("😀"));
        texto->setSelection(0, inicio, inicio + 5);
        QCOMPARE(caja.seleccion(), std::pair(PosicionTexto{7001, 0}, PosicionTexto{7001, 5}));
        texto->setCursorPosition(inicio + int(linea.size()));
        QCOMPARE(caja.posicionCursor(), (PosicionTexto{7002, 0}));
        const QRect caracter = texto->characterRect(inicio + 2);
        // A round trip from offset to rectangle and back; the point is taken one pixel inside, off
        // the edge shared with the neighbouring character.
        QCOMPARE(texto->offsetAtPoint(caracter.topLeft() + QPoint(1, 1)), inicio + 2);
        texto->scrollToSubstring(0, 1);
        QCOMPARE(caja.verticalScrollBar()->value(), 0);

        const int antes = texto->characterCount();
        caja.anadirLineas({QStringLiteral("última")});
        // Six letters and one line break make 7.
        QCOMPARE(texto->characterCount(), antes + 7);
        QCOMPARE(texto->text(antes, antes + 6), QStringLiteral("última"));
    }

    // The program's lines neither move the caret nor scroll the box, and end the undo.
    void lineasDelPrograma()
    {
        CajaTextoGrande caja;
        caja.resize(300, 200);
        teclear(&caja, QStringLiteral("palabra"));
        // Shows there is something to undo, so the later false can be put down to the append.
        QVERIFY(caja.deshacerDisponible());
        QStringList lineas;
        for (int i = 0; i < 1000; ++i)
            lineas << QStringLiteral("línea %1").arg(i);
        caja.anadirLineas(lineas);
        QCOMPARE(caja.posicionCursor(), (PosicionTexto{0, 7}));
        QCOMPARE(caja.verticalScrollBar()->value(), 0);
        // With room to scroll, the value of 0 above means the box stayed put.
        QVERIFY(caja.verticalScrollBar()->maximum() > 0);
        QVERIFY(!caja.deshacerDisponible());
        teclear(&caja, QStringLiteral("{C-z}"));
        // The typed line plus 1000 appended ones; Ctrl+Z removed none, and the last index, 1000,
        // holds "línea 999".
        QCOMPARE(caja.texto().numeroLineas(), 1001);
        QCOMPARE(caja.texto().linea(1000), QStringLiteral("línea 999"));
    }
};

QTEST_MAIN(PruebaCajaTextoGrande)
#include "pruebaCajaTextoGrande.moc"
