/*
 * Turns the command line into one action and returns its result as the exit status: help and
 * version print and end at once, a manifest check needs only its own arguments, and a run or
 * simulation first locates the window's files.
 */
#include "almacenContrasena.h"
#include "argumentosTarea.h"
#include "ejecucionTarea.h"
#include "verificacionManifiesto.h"

#include <QCoreApplication>
#include <cstdio>

// tolvenir-tarea: the batch extraction of tolvenir without its window, for scheduled runs.
int main(int argc, char *argv[])
{
    impedirArranqueBusSesion();
    QCoreApplication aplicacion(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvenir-tarea"));

    QString error;
    // mid(1) drops the program's own name; with no result, error holds the reason.
    const std::optional<ArgumentosTarea> argumentos =
        leerArgumentosTarea(QCoreApplication::arguments().mid(1), error);
    if (!argumentos) {
        // The reason on one line; the whole help only when asked for.
        std::fprintf(stderr, "tolvenir-tarea: %s (ayuda: tolvenir-tarea --help)\n",
                     error.toUtf8().constData());
        // Differs from the 1 that ejecutarTarea returns for a failed record.
        return 2;
    }
    switch (argumentos->accion) {
    case ArgumentosTarea::Accion::ayuda:
        std::fputs(textoAyudaTarea().toUtf8().constData(), stdout);
        return 0;
    case ArgumentosTarea::Accion::version:
        std::printf("tolvenir-tarea %s\n", TOLVENIR_VERSION);
        return 0;
    case ArgumentosTarea::Accion::verificar:
        return verificarManifiesto(argumentos->manifiesto, argumentos->destino, stdout, stderr);
    // Both share the path below; ejecutarTarea reads accion to tell them apart.
    case ArgumentosTarea::Accion::ejecutar:
    case ArgumentosTarea::Accion::simular:
        break;
    }
    const RutasPrograma rutas =
        rutasTarea(QCoreApplication::applicationFilePath(), argumentos->carpeta);
    return ejecutarTarea(*argumentos, rutas, stdout, stderr);
}
