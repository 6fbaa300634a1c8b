// "Ext. Todos" in the real window against tolvenir-tarea on the same SQLite data and the same
// settings folder: the window's run (its status bar, its log pane, its repaints) should cost
// at most 1.2 times the headless one, and the window should handle its events (paint, answer
// the accessibility bus) at least once a second throughout. Prints the times and their ratio,
// and the longest pause, as rows of bench/comparar.py's table: the ratio of each round (one
// run of each, their order alternating), their median and range, the times of the median
// round, and the load average before and after. The drivers come from ODBCSYSINI's
// odbcinst.ini, as scripts/odbc-drivers.sh writes it; run with QT_QPA_PLATFORM=offscreen.
//
//   bench_ventana [REGISTROS]

#include "dialogosBench.h"
#include "UnidadMenuPrincipal.h"
#include "rutasPrograma.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rondas = 5;
constexpr int tamanoDocumento = 4096;

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(ruta));
}

void crearDatos(const QString &ruta, int registros)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(ruta).constData(), &db) != SQLITE_OK)
        qFatal("cannot create %s", qPrintable(ruta));
    const QByteArray sql = QStringLiteral(
                               "CREATE TABLE t (nombre TEXT, doc BLOB);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO t SELECT printf('d%06d.bin', i), randomblob(%2) FROM n;")
                               .arg(registros)
                               .arg(tamanoDocumento)
                               .toUtf8();
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot fill %s", qPrintable(ruta));
    sqlite3_close(db);
}

// Each run ends by flushing its file system: the removal of the last run's files is flushed
// here, outside either run's time.
void vaciar(const QString &carpeta)
{
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    ::sync();
}

QByteArray cargaMedia()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

struct Ronda {
    double ventana;
    double tarea;
    double razon() const { return ventana / tarea; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication aplicacion(argc, argv);
    if (!qEnvironmentVariableIsSet("ODBCSYSINI")) {
        std::fprintf(stderr, "bench_ventana: ODBCSYSINI must name the folder of odbcinst.ini\n");
        return 2;
    }
    const int registros = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir temporal;
    const QString c = temporal.path();
    crearDatos(c + "/bench.db", registros);
    escribir(c + "/odbc.ini", QStringLiteral("[bench_ventana]\nDriver=SQLite3\nDatabase=%1/bench.db\n")
                                  .arg(c)
                                  .toUtf8());
    qputenv("ODBCINI", QFile::encodeName(c + "/odbc.ini"));
    // One settings folder for both: the window reads what tolvenir-tarea reads.
    const QString ajustes = c + "/ajustes";
    const QString destino = c + "/destino";
    QDir().mkpath(ajustes);
    escribir(ajustes + "/tolvenir.INI",
             "[Extraer documentos]\r\nCampo LOB=doc\r\nNombre campo LOB=" + QFile::encodeName(destino)
                 + "\r\n[BD]\r\nCampo nombre documento=nombre\r\n[Base datos]\r\n"
                   "Nombre ODBC=bench_ventana\r\nNombre Base Datos=bench\r\n");
    escribir(ajustes + "/sql.txt", "SELECT nombre, doc FROM t");
    escribir(ajustes + "/asignacion.txt", "");

    const auto ejecutarTarea = [&] {
        vaciar(destino);
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer reloj;
        reloj.start();
        p.start(QStringLiteral(TOLVENIR_TAREA), {QStringLiteral("--carpeta"), ajustes});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            qFatal("tolvenir-tarea failed");
        return double(reloj.nsecsElapsed()) / 1e6;
    };
    // The longest stretch of a run in which the window handled no event (a timer's tick
    // every 10 ms shows when it did): it paints and answers the accessibility bus only then.
    double mayorPausa = 0;
    const auto ejecutarVentana = [&] {
        vaciar(destino);
        TformMenuPrincipal v(RutasPrograma::desdeEjecutable(ajustes + "/tolvenir"),
                             std::make_shared<DialogosBench>());
        v.show();
        QCoreApplication::processEvents();
        // From the click on "&Ejecutar" to the end of the run, as the headless run counts
        // its connection and query too.
        QElapsedTimer desdeTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            mayorPausa = std::max(mayorPausa, double(desdeTick.nsecsElapsed()) / 1e6);
            desdeTick.restart();
        });
        QElapsedTimer reloj;
        reloj.start();
        desdeTick.start();
        tick.start();
        v.bEjecutarSQLClick();
        v.bExtraerTodosClick();
        tick.stop();
        const double ms = double(reloj.nsecsElapsed()) / 1e6;
        if (QDir(destino).entryList(QDir::Files).size() != registros)
            qFatal("the window did not extract every record");
        return ms;
    };

    const QByteArray cargaAntes = cargaMedia();
    std::vector<Ronda> medidas;
    for (int i = 0; i < rondas; ++i) {
        Ronda r{};
        if (i % 2 == 0) {
            r.tarea = ejecutarTarea();
            r.ventana = ejecutarVentana();
        } else {
            r.ventana = ejecutarVentana();
            r.tarea = ejecutarTarea();
        }
        medidas.push_back(r);
    }
    std::printf("Rondas (ventana / tolvenir-tarea, en orden):");
    for (const Ronda &r : medidas)
        std::printf(" %.0f/%.0f ms = %.2f;", r.ventana, r.tarea, r.razon());
    std::printf("\n");
    std::sort(medidas.begin(), medidas.end(),
              [](const Ronda &a, const Ronda &b) { return a.razon() < b.razon(); });
    const Ronda &mediana = medidas[medidas.size() / 2];
    std::printf("| Ventana \"Ext. Todos\", %d documentos de %d bytes (SQLite) | ventana / tolvenir-tarea "
                "(%d rondas intercaladas; tiempos de la ronda mediana) | %.0f ms | %.0f ms | %.2f "
                "[%.2f–%.2f] | ≤ 1.2 |\n",
                registros, tamanoDocumento, rondas, mediana.ventana, mediana.tarea, mediana.razon(),
                medidas.front().razon(), medidas.back().razon());
    std::printf("| Ventana \"Ext. Todos\", %d documentos de %d bytes (SQLite) | mayor pausa sin atender "
                "eventos (%d ejecuciones) | %.0f ms | — | — | ≤ 1000 ms |\n",
                registros, tamanoDocumento, rondas, mayorPausa);
    std::printf("Carga media (1, 5, 15 min): al empezar %s, al terminar %s\n", cargaAntes.constData(),
                cargaMedia().constData());
    return 0;
}
