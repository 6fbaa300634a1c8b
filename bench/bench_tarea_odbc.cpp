/*
 * Reads the command line into an ArgumentosTarea, turns away anything but a run with exit code 2,
 * and hands the rest to ejecutarTarea, whose result becomes the exit code. The engine comes from
 * the function passed last, which calls abrirMotorOdbc for whatever data source it is given.
 */
#include "argumentosTarea.h"
#include "configuracionOdbc.h"
#include "ejecucionTarea.h"
#include "odbc/motorOdbc.h"

#include <QCoreApplication>
#include <cstdio>

// tolvenir-tarea with the ODBC engine built directly, whatever the server: the benchmarks
// compare it with the engine the server gets.
int main(int argc, char *argv[])
{
    QCoreApplication aplicacion(argc, argv);
    QString error;
    const std::optional<ArgumentosTarea> argumentos =
        leerArgumentosTarea(QCoreApplication::arguments().mid(1), error);
    // The empty optional is tested first, so accion is read only when there is a value.
    if (!argumentos || argumentos->accion != ArgumentosTarea::Accion::ejecutar) {
        std::fprintf(stderr, "%s\n", error.isEmpty() ? "only a run" : error.toUtf8().constData());
        return 2;
    }
    return ejecutarTarea(*argumentos,
                         rutasTarea(QCoreApplication::applicationFilePath(), argumentos->carpeta),
                         stdout, stderr,
                         [](const QString &dsn, const ConfiguracionDsn &configuracion,
                            const QString &usuario, const QString &contrasena) {
                             return abrirMotorOdbc(dsn, usuario, contrasena, configuracion.clase);
                         });
}
