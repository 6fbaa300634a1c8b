// Opening a 1,000,000-row result and showing its first rows against a 10-row one: the
// grid reads lazily from a forward-only cursor, so the two should cost about the same.
// Prints the times and their ratio as rows of bench/comparar.py's table (SQLite always;
// PostgreSQL when TOLVENIR_PG_PUERTO, _BASE, _USUARIO and _CONTRASENA name a server). The
// drivers come from ODBCSYSINI's odbcinst.ini, as scripts/odbc-drivers.sh writes it.

#include "baseDatos.h"
#include "consulta.h"
#include "modeloResultado.h"
#include "odbc/odbc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int filasGrandes = 1000000;
constexpr int filasPequenas = 10;
constexpr int filasVisibles = 30;
constexpr int repeticiones = 5;

// The file is flushed and closed when f goes out of scope, so odbc.ini is complete before a
// connection needs it.
void escribir(const QString &ruta, const QString &texto)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(ruta));
}

// Milliseconds from the click to the first visible rows, best of a few runs.
double medir(const ParametrosConexion &parametros, const QString &tabla)
{
    std::vector<double> tiempos;
    // Each run starts from a new BaseDatos and Consulta, so connecting is part of the time. The
    // time is taken before the two are destroyed, which leaves closing out; consulta, declared
    // last, goes first, while bd still exists.
    for (int i = 0; i < repeticiones; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        BaseDatos bd;
        bd.conectar(parametros, {});
        Consulta consulta;
        consulta.abrir(bd, "SELECT id, nombre, doc FROM " + tabla);
        ModeloResultado *modelo = consulta.modelo();
        const int filas = std::min(filasVisibles, modelo->rowCount());
        // The values are thrown away: asking for them cell by cell stands in for a view painting
        // its first rows. A model reporting 10 rows is asked for 10, not 30.
        for (int f = 0; f < filas; ++f)
            for (int c = 0; c < modelo->columnCount(); ++c)
                modelo->data(modelo->index(f, c));
        tiempos.push_back(double(reloj.nsecsElapsed()) / 1e6);
    }
    // The fastest run is the one least disturbed by other load: 5.2, 4.8 and 6.0 ms would give
    // 4.8.
    std::sort(tiempos.begin(), tiempos.end());
    return tiempos.front();
}

void informar(const char *motor, double grande, double pequena)
{
    // 6 ms against 5 ms prints a ratio of 1.20. The million is written out in the text while the
    // other counts come from the constants, so a change to filasGrandes has to be made here too.
    std::printf("| Rejilla %s, primeras %d filas | abrir 1.000.000 filas / abrir %d filas | %.2f ms | "
                "%.2f ms | %.2f | ≈ 1 |\n",
                motor, filasVisibles, filasPequenas, grande, pequena, grande / pequena);
    // A redirected stdout is buffered; this row is out before the next engine's tables are built.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication aplicacion(argc, argv);
    QTemporaryDir carpeta;
    const QString c = carpeta.path();
    if (!qEnvironmentVariableIsSet("ODBCSYSINI")) {
        std::fprintf(stderr, "bench_grid: ODBCSYSINI must name the folder of odbcinst.ini\n");
        return 2;
    }
    const bool postgres = qEnvironmentVariableIsSet("TOLVENIR_PG_PUERTO");
    QString ini = QStringLiteral("[bench_sqlite]\nDriver=SQLite3\nDatabase=%1/bench.db\n\n").arg(c);
    if (postgres) {
        ini += QStringLiteral("[bench_pg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                              "Port=%1\nDatabase=%2\n")
                   .arg(qEnvironmentVariable("TOLVENIR_PG_PUERTO"), qEnvironmentVariable("TOLVENIR_PG_BASE"));
    }
    escribir(c + "/odbc.ini", ini);
    // Has to be set before the first connection, since the ODBC driver manager finds the data
    // sources through it.
    qputenv("ODBCINI", QFile::encodeName(c + "/odbc.ini"));

    try {
        {
            // The block ends this connection's life before medir() opens its own on the same
            // database file.
            ConexionOdbc escritura;
            escritura.conectarCadena("DSN=bench_sqlite");
            for (const auto &[tabla, filas] : {std::pair{"grande", filasGrandes}, std::pair{"pequena", filasPequenas}}) {
                escritura.ejecutar(QStringLiteral("CREATE TABLE %1 (id integer, nombre varchar(40), doc blob)").arg(tabla));
                // The recursion counts from 1 and stops once x reaches %2: with 10 it yields the
                // rows 1 to 10.
                escritura.ejecutar(QStringLiteral("INSERT INTO %1 WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL "
                                                  "SELECT x + 1 FROM s WHERE x < %2) "
                                                  "SELECT x, 'fichero_' || x || '.pdf', randomblob(200) FROM s")
                                       .arg(tabla)
                                       .arg(filas));
            }
        }
        ParametrosConexion p;
        p.odbc = "bench_sqlite";
        p.nombreBd = "bench";
        p.usuario = "bench";
        // C++ leaves the order of these two medir() calls open; it does not matter, as neither
        // uses anything of the other's.
        informar("SQLite", medir(p, "grande"), medir(p, "pequena"));

        if (postgres) {
            ConexionOdbc escritura;
            const QString usuario = qEnvironmentVariable("TOLVENIR_PG_USUARIO");
            const QString contrasena = qEnvironmentVariable("TOLVENIR_PG_CONTRASENA");
            escritura.conectar("bench_pg", usuario, contrasena);
            for (const auto &[tabla, filas] : {std::pair{"bench_grande", filasGrandes}, std::pair{"bench_pequena", filasPequenas}}) {
                // These tables live on a server, not in the temporary folder: a run that threw
                // before its final DROP leaves them behind, and CREATE would then fail.
                escritura.ejecutar(QStringLiteral("DROP TABLE IF EXISTS %1").arg(tabla));
                // md5 gives 32 hex digits, 12 times that is 384, and decoded they make 192 bytes,
                // close to the 200 of the SQLite rows.
                escritura.ejecutar(QStringLiteral("CREATE TABLE %1 AS SELECT x AS id, 'fichero_' || x || '.pdf' AS nombre, "
                                                  "decode(repeat(md5(x::text), 12), 'hex') AS doc "
                                                  "FROM generate_series(1, %2) x")
                                       .arg(tabla)
                                       .arg(filas));
            }
            p.odbc = "bench_pg";
            p.usuario = usuario;
            p.contrasena = contrasena;
            informar("PostgreSQL", medir(p, "bench_grande"), medir(p, "bench_pequena"));
            for (const char *tabla : {"bench_grande", "bench_pequena"})
                escritura.ejecutar(QStringLiteral("DROP TABLE %1").arg(tabla));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_grid: %s\n", e.what());
        return 1;
    }
    return 0;
}
