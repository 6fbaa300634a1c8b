// The log pane's text against a plain QString doing the same edits, with pieces small enough
// that the edits cross them.
#include "textoLog.h"

#include <QRandomGenerator>
#include <QtTest>

// Applies the same random edits to a TextoLog and to a QString model, and after each step compares
// every figure TextoLog reports with one worked out afresh from the model.
class PruebaTextoLog : public QObject {
    Q_OBJECT

private:
    // Where a position of the text falls in the QString.
    static qsizetype desplazamiento(const QString &modelo, PosicionTexto p)
    {
        // Skips p.linea line breaks and adds the column: in "ab\ncd", position {1, 1} finds the
        // break at 2, starts at 3 and gives 4. The line must exist, since a failed search would
        // start again from 0.
        qsizetype inicio = 0;
        for (qsizetype l = 0; l < p.linea; ++l)
            inicio = modelo.indexOf(QLatin1Char('\n'), inicio) + 1;
        return inicio + p.columna;
    }

    static PosicionTexto posicionAlAzar(const TextoLog &texto, QRandomGenerator &azar)
    {
        // bounded() excludes its upper limit, so the column below adds 1 to make the end of the
        // line reachable.
        const qsizetype linea = azar.bounded(int(texto.numeroLineas()));
        QString l = texto.linea(linea);
        qsizetype columna = azar.bounded(int(l.size()) + 1);
        // Never between the two halves of a pair.
        if (columna > 0 && columna < l.size() && l[columna].isLowSurrogate())
            --columna;
        return {linea, columna};
    }

    static void comprobar(const TextoLog &texto, const QString &modelo)
    {
        QCOMPARE(texto.texto(), modelo);
        const QStringList lineas = modelo.split(QLatin1Char('\n'));
        QCOMPARE(texto.numeroLineas(), lineas.size());
        // Line breaks are not counted in the bytes: "año\n" splits into "año" and an empty line
        // and gives 4.
        qsizetype bytes = 0;
        qsizetype masLarga = 0;
        for (const QString &l : lineas) {
            bytes += l.toUtf8().size();
            masLarga = std::max(masLarga, l.toUtf8().size());
        }
        QCOMPARE(texto.bytesUtf8(), bytes);
        QCOMPARE(texto.lineaUtf8(texto.lineaMasLarga()).size(), masLarga);
        // An empty text counts as ending in a break, the same rule the appending of lines follows.
        QCOMPARE(texto.terminaEnSalto(), modelo.isEmpty() || modelo.endsWith(QLatin1Char('\n')));
        QCOMPARE(texto.longitudUtf16(), modelo.size());
        // An offset past the end is clamped to the last position.
        QCOMPARE(texto.posicionEn(modelo.size() + 1), texto.fin());
    }

private slots:
    void edicionesComoUnaCadena_data()
    {
        // Small sizes make nearly every edit cross a boundary between pieces, even inside a
        // character of several bytes.
        QTest::addColumn<int>("tamanoTrozo");
        QTest::newRow("one byte") << 1;
        QTest::newRow("seven bytes") << 7;
        QTest::newRow("64 bytes") << 64;
        QTest::newRow("as in the window") << int(TextoLog::tamanoTrozoNormal);
    }

    void edicionesComoUnaCadena()
    {
        QFETCH(int, tamanoTrozo);
        const QStringList trozos{QStringLiteral("a"), QStringLiteral("año"), QStringLiteral("Ω😀"),
                                 QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                                 QStringLiteral("\u2029"), QStringLiteral("línea larga de texto "),
                                 QString()};
        // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
        QRandomGenerator azar(20261218);
        TextoLog texto(tamanoTrozo);
        QString modelo;
        for (int paso = 0; paso < 400; ++paso) {
            if (azar.bounded(4) == 0) {
                QStringList lineas;
                // From 0 to 3 lines; an empty list must change nothing.
                for (int i = azar.bounded(4); i > 0; --i)
                    lineas << QStringLiteral("EXTRAÍDO - /destino/%1.pdf").arg(paso);
                texto.anadirLineas(lineas);
                // After an empty text or a break, the line brings its own break behind it;
                // otherwise the break goes in front. So "" becomes "L\n", but "x" becomes "x\nL",
                // with no break at the end.
                for (const QString &l : lineas)
                    modelo += modelo.isEmpty() || modelo.endsWith(QLatin1Char('\n')) ? l + QLatin1Char('\n')
                                                                                      : QLatin1Char('\n') + l;
            } else {
                PosicionTexto desde = posicionAlAzar(texto, azar);
                PosicionTexto hasta = posicionAlAzar(texto, azar);
                if (hasta < desde)
                    std::swap(desde, hasta);
                // Mostly small edits, as typing; now and then a large part goes.
                if (azar.bounded(3) != 0)
                    hasta = desde;
                QString nuevo;
                for (int i = azar.bounded(5); i > 0; --i)
                    nuevo += trozos[azar.bounded(int(trozos.size()))];
                // Taken before the edit, while desde and hasta still refer to the same text in
                // both.
                const qsizetype inicio = desplazamiento(modelo, desde);
                QCOMPARE(texto.desplazamiento(desde), inicio);
                QCOMPARE(texto.posicionEn(inicio), desde);
                QCOMPARE(texto.texto(desde, hasta), modelo.mid(inicio, desplazamiento(modelo, hasta) - inicio));
                const PosicionTexto fin = texto.reemplazar(desde, hasta, nuevo);
                // The pair "\r\n" must go first: replacing "\r" before it would turn one break
                // into two. Pieces drawn one after another can also form such a pair.
                QString normalizado = nuevo;
                normalizado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                    .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
                modelo.replace(inicio, desplazamiento(modelo, hasta) - inicio, normalizado);
                // The returned position is the end of the inserted text, counted after its breaks
                // are normalized.
                QCOMPARE(desplazamiento(modelo, fin), inicio + normalizado.size());
                QCOMPARE(texto.desplazamiento(fin), inicio + normalizado.size());
            }
            comprobar(texto, modelo);
        }
    }

    // Many pieces: appends fill them one after another, and an edit across nearly all of them
    // joins what stands before and after it.
    void muchasLineas()
    {
        TextoLog texto;
        const QString linea = QStringLiteral("EXTRAÍDO - /destino/documento.pdf");
        for (int i = 0; i < 100000; ++i)
            texto.anadirLineas({linea});
        // One more than the lines added, because the last break leaves an empty line behind it.
        QCOMPARE(texto.numeroLineas(), 100001);
        QCOMPARE(texto.linea(54321), linea);
        QCOMPARE(texto.bytesUtf8(), 100000 * linea.toUtf8().size());
        texto.reemplazar({3, 2}, {99998, 5}, QStringLiteral("x"));
        QCOMPARE(texto.numeroLineas(), 100001 - 99995);
        QCOMPARE(texto.linea(3), linea.first(2) + QLatin1Char('x') + linea.sliced(5));
        QCOMPARE(texto.linea(4), linea);
    }
};

QTEST_GUILESS_MAIN(PruebaTextoLog)
#include "pruebaTextoLog.moc"
