// The log pane "txtLog" filled with a million lines of about 100 bytes, as batch runs fill it
// (a batch of lines at each repaint): the heap it takes against the log's UTF-8 size (the
// bytes of a saved log in UTF-8, CR LF included) should be at most 2 times plus a fixed part,
// under 250 MB; an append late in the log should cost what one early does. Beside it, the
// QPlainTextEdit the pane used to be, with a tenth of the lines. Prints rows of
// bench/RESULTS.md's tables. Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_log [LINEAS]

#include "CajaTextoGrande.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>

namespace {

constexpr int lineasPorLote = 1000;

double mib(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// Bytes the heap has handed out and not taken back.
double heapEnUso()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

QStringList lote(int primera)
{
    QStringList lineas;
    for (int i = primera; i < primera + lineasPorLote; ++i)
        lineas << QStringLiteral("EXTRAÍDO - /srv/documentos/extraídos/2026/expedientes-municipales/%1/documento_%2.pdf")
                      .arg(i % 97, 3, 10, QLatin1Char('0'))
                      .arg(i, 8, 10, QLatin1Char('0'));
    return lineas;
}

struct Medida {
    double heap = 0;           // bytes the pane took
    double primerDecimo = 0;   // ms, appends of the first tenth of the lines
    double ultimoDecimo = 0;   // ms, of the last tenth
};

Medida llenar(int lineas, const std::function<void(const QStringList &)> &anadir)
{
    Medida m;
    const double antes = heapEnUso();
    QElapsedTimer reloj;
    const int lotes = lineas / lineasPorLote;
    for (int l = 0; l < lotes; ++l) {
        const QStringList estas = lote(l * lineasPorLote);
        reloj.start();
        anadir(estas);
        const double ms = double(reloj.nsecsElapsed()) / 1e6;
        if (l < lotes / 10)
            m.primerDecimo += ms;
        else if (l >= lotes - lotes / 10)
            m.ultimoDecimo += ms;
        if (l % 100 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    m.heap = heapEnUso() - antes;
    return m;
}

// The process's resident size, in bytes.
double residente()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray linea = f.readLine(); !linea.isEmpty(); linea = f.readLine())
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    return 0;
}

void cargaMedia()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly))
        std::printf("Load average (1, 5, 15 min): %s", f.readLine().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    const int lineas = argc > 1 ? std::atoi(argv[1]) : 1000000;
    cargaMedia();

    CajaTextoGrande panel;
    panel.resize(800, 600);
    panel.show();
    QCoreApplication::processEvents();
    const Medida log = llenar(lineas, [&panel](const QStringList &l) { panel.anadirLineas(l); });
    // The log as a saved file in UTF-8 would hold it.
    const double utf8 = double(panel.texto().bytesUtf8() + 2 * (panel.texto().numeroLineas() - 1));
    QElapsedTimer reloj;
    reloj.start();
    panel.verticalScrollBar()->setValue(panel.verticalScrollBar()->maximum() / 2);
    panel.grab();
    const double pintura = double(reloj.nsecsElapsed()) / 1e6;
    const double media = double(panel.texto().bytesUtf8()) / lineas;
    std::printf("| txtLog, %d líneas de %.0f bytes | memoria del panel / tamaño UTF-8 del log | %.1f MiB "
                "| %.1f MiB | %.2f | ≤ 2 (y < 250 MB): %s |\n",
                lineas, media, mib(log.heap), mib(utf8), log.heap / utf8,
                log.heap <= 2 * utf8 && log.heap < 250e6 ? "cumple" : "no cumple");
    std::printf("| txtLog, %d líneas de %.0f bytes | añadir: último décimo / primer décimo | %.0f ms | %.0f ms "
                "| %.2f | ≈ 1 (constante) |\n",
                lineas, media, log.ultimoDecimo, log.primerDecimo, log.ultimoDecimo / log.primerDecimo);
    std::printf("| txtLog, %d líneas de %.0f bytes | pintar el panel a media altura | %.1f ms | — | — | — |\n",
                lineas, media, pintura);
    std::printf("| txtLog, %d líneas de %.0f bytes | tamaño residente del proceso entero | %.1f MiB | — | — | < 250 MB |\n",
                lineas, media, mib(residente()));

    // The pane as it was: a QPlainTextEdit taking each batch in one insert at the end.
    const int lineasAntes = lineas / 10;
    QPlainTextEdit anterior;
    anterior.setLineWrapMode(QPlainTextEdit::NoWrap);
    anterior.resize(800, 600);
    anterior.show();
    QCoreApplication::processEvents();
    const Medida antes = llenar(lineasAntes, [&anterior](const QStringList &l) {
        QTextCursor alFinal(anterior.document());
        alFinal.movePosition(QTextCursor::End);
        alFinal.insertText(l.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    });
    std::printf("| QPlainTextEdit, %d líneas de %.0f bytes | bytes por línea / los de txtLog | %.0f | %.0f | %.2f "
                "| — |\n",
                lineasAntes, media, antes.heap / lineasAntes, log.heap / lineas,
                (antes.heap / lineasAntes) / (log.heap / lineas));
    return 0;
}
