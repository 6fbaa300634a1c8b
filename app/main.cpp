#include "UnidadMenuPrincipal.h"
#include "almacenContrasena.h"
#include "instanciaUnica.h"
#include "rutasPrograma.h"
#include "temporalPendiente.h"

#include <QApplication>
#include <csignal>

namespace {

// Ended by a signal, the process leaves no hidden temporary file of a document behind, then
// ends as the signal would have.
extern "C" void alTerminarPorSenal(int senal)
{
    eliminarTemporalPendiente();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}

void instalarLimpiezaAlTerminar()
{
    for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction anterior {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (::sigaction(senal, nullptr, &anterior) != 0 || anterior.sa_handler == SIG_IGN)
            continue;
        struct sigaction nueva {};
        nueva.sa_handler = alTerminarPorSenal;
        sigemptyset(&nueva.sa_mask);
        ::sigaction(senal, &nueva, nullptr);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    impedirArranqueBusSesion();
    QApplication aplicacion(argc, argv);
    // Only the name: a display name would be appended to every box's title on some desktops.
    QApplication::setApplicationName(QStringLiteral("Tolvenir"));
    instalarLimpiezaAlTerminar();
    const RutasPrograma rutas = RutasPrograma::desdeEjecutable(QCoreApplication::applicationFilePath());
    InstanciaUnica instancia(rutas.carpetaAjustes());
    if (!instancia.primera())
        return mostrarVentanaAbierta(instancia, rutas.carpetaAjustes());
    TformMenuPrincipal formMenuPrincipal(rutas);
    instancia.alPedirVentana([&formMenuPrincipal] { traerAlFrente(formMenuPrincipal); });
    formMenuPrincipal.show();
    return aplicacion.exec();
}
