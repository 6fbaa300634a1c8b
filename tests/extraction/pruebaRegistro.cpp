/*
 * Checks the exact bytes a log text is saved as. Each row of anadirLineas_data gives a starting
 * text, the lines to add and the bytes that bytesDelLog must return; the test adds the lines one
 * by one, then in a single call, and expects the same text. guardar goes through guardarLog to
 * real paths in a temporary folder.
 */
#include "registroExtraccion.h"
#include "textoLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class PruebaRegistro : public QObject {
    Q_OBJECT

private:
    static TextoLog textoDe(const QString &texto)
    {
        TextoLog log;
        // The range runs from the default position to fin(), so the text goes in as an edit would
        // put it and may lack a final break, which anadirLineas must then cope with.
        log.reemplazar({}, log.fin(), texto);
        return log;
    }

private slots:
    void anadirLineas_data()
    {
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QByteArray>("guardado");
        QTest::newRow("nothing") << QString() << QStringList{} << QByteArray();
        // The literal is split after \xCD because a hex escape would swallow the D that follows.
        QTest::newRow("two lines") << QString() << QStringList{"EXTRAÍDO - /a", "ERROR AL COPIAR - /a EN "}
                                   << QByteArray("EXTRA\xCD" "DO - /a\r\nERROR AL COPIAR - /a EN \r\n");
        QTest::newRow("after earlier runs") << QStringLiteral("uno\n") << QStringList{"dos"}
                                            << QByteArray("uno\r\ndos\r\n");
        // With no break at the end of the text, the break goes before the added line and none
        // follows it.
        QTest::newRow("word typed without break") << QStringLiteral("uno\npalabra") << QStringList{"dos"}
                                                  << QByteArray("uno\r\npalabra\r\ndos");
        QTest::newRow("then another line") << QStringLiteral("palabra") << QStringList{"dos", "tres"}
                                           << QByteArray("palabra\r\ndos\r\ntres");
        // Ω has no Windows-1252 code, so the bytes expected are UTF-8 with its byte order mark.
        QTest::newRow("text not Windows-1252") << QString() << QStringList{"Ω"}
                                               << QByteArray("\xEF\xBB\xBF\xCE\xA9\r\n");
        // CRLF, a lone CR and a lone LF each count as one break and are saved as CRLF; the final
        // pair keeps its empty line.
        QTest::newRow("breaks as the user left them") << QStringLiteral("a\r\nb\rc\n\n")
                                                      << QStringList{}
                                                      << QByteArray("a\r\nb\r\nc\r\n\r\n");
    }
    void anadirLineas()
    {
        QFETCH(QString, inicial);
        QFETCH(QStringList, lineas);
        QFETCH(QByteArray, guardado);
        TextoLog panel = textoDe(inicial);
        for (const QString &l : lineas)
            panel.anadirLineas({l});
        QCOMPARE(bytesDelLog(panel), guardado);
        // Handed over together, the lines give the same text.
        TextoLog juntas = textoDe(inicial);
        juntas.anadirLineas(lineas);
        QCOMPARE(juntas.texto(), panel.texto());
    }

    void guardar()
    {
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath(QStringLiteral("informe"));
        {
            // The scope closes and flushes the file before guardarLog runs. Its content is longer
            // than the three new bytes, so a save that did not truncate would leave a tail.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a much longer old content\r\n");
        }
        guardarLog(ruta, textoDe(QStringLiteral("x\n")));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("x\r\n"));
        f.close();
        guardarLog(ruta, TextoLog());
        QCOMPARE(QFileInfo(ruta).size(), 0);

        const QString enCarpeta = carpeta.filePath(QStringLiteral("es_carpeta"));
        QVERIFY(QDir().mkpath(enCarpeta));
        try {
            // A folder at the path cannot be opened for writing even by root, whom file
            // permissions would not stop.
            guardarLog(enCarpeta, textoDe(QStringLiteral("x\n")));
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Cannot create file " + enCarpeta);
        }
    }
};

QTEST_GUILESS_MAIN(PruebaRegistro)
#include "pruebaRegistro.moc"
