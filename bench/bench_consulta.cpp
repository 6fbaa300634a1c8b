// The query box "txtSQL" of the real window holding a one-line query of a megabyte, against
// the same window holding a short query, in the same run: the time from creating the window
// (which loads sql.txt) to the box's first paint should stay within a second, and a letter
// typed at the end of the text, with the repaint it causes, should take no longer than a
// frame (about 16 ms). Prints the times and their ratios as rows of bench/RESULTS.md's tables.
// Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_consulta [BYTES]

#include "CajaConsulta.h"
#include "UnidadMenuPrincipal.h"
#include "dialogosBench.h"
#include "rutasPrograma.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int letras = 10;

struct Tiempos {
    double primeraPintura = 0;  // ms from creating the window to the box painted
    double peorLetra = 0;       // ms, the slowest letter with its repaint
    double mediaLetra = 0;
};

Tiempos medir(const QString &carpeta, const QByteArray &consulta)
{
    QFile sql(carpeta + "/sql.txt");
    if (!sql.open(QIODevice::WriteOnly | QIODevice::Truncate) || sql.write(consulta) != consulta.size())
        qFatal("cannot write sql.txt");
    sql.close();
    Tiempos t;
    QElapsedTimer reloj;
    reloj.start();
    TformMenuPrincipal v(RutasPrograma::desdeEjecutable(carpeta + "/tolvenir"), std::make_shared<DialogosBench>());
    v.resize(1024, 768);
    v.show();
    v.txtSQL->grab();
    t.primeraPintura = double(reloj.nsecsElapsed()) / 1e6;

    v.txtSQL->setFocus();
    QKeyEvent alFinal(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(v.focusWidget(), &alFinal);
    double total = 0;
    for (int i = 0; i < letras; ++i) {
        reloj.restart();
        QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(v.focusWidget(), &pulsada);
        v.txtSQL->grab();
        const double ms = double(reloj.nsecsElapsed()) / 1e6;
        total += ms;
        t.peorLetra = std::max(t.peorLetra, ms);
    }
    t.mediaLetra = total / letras;
    if (!v.txtSQL->texto().endsWith(QString(letras, QLatin1Char('a'))))
        qFatal("the letters did not reach the box");
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    const int bytes = argc > 1 ? std::atoi(argv[1]) : 1024 * 1024;
    QTemporaryDir temporal;
    QByteArray larga = "SELECT nombre, doc FROM t WHERE nombre IN (";
    while (larga.size() < bytes)
        larga += "'documento.pdf', ";
    larga += "'')";
    const Tiempos corta = medir(temporal.path(), "SELECT nombre, doc FROM t");
    const Tiempos grande = medir(temporal.path(), larga);
    std::printf("| Consulta de %lld bytes en una línea | primera pintura de txtSQL desde crear la ventana / la de una "
                "consulta corta | %.0f ms | %.0f ms | %.1f | ≤ 1000 ms |\n",
                qlonglong(larga.size()), grande.primeraPintura, corta.primeraPintura,
                grande.primeraPintura / corta.primeraPintura);
    std::printf("| Consulta de %lld bytes en una línea | una letra al final con su repintado, la peor de %d (media) / "
                "la de una consulta corta | %.1f ms (%.1f ms) | %.1f ms (%.1f ms) | %.1f | ≤ 16 ms |\n",
                qlonglong(larga.size()), letras, grande.peorLetra, grande.mediaLetra, corta.peorLetra,
                corta.mediaLetra, grande.peorLetra / corta.peorLetra);
    return 0;
}
