#include "paradaTarea.h"

#include "temporalPendiente.h"

#include <csignal>

namespace {

volatile sig_atomic_t senalRecibida = 0;

extern "C" void alPedirParada(int senal)
{
    if (senalRecibida == 0) {
        senalRecibida = senal;
        return;
    }
    eliminarTemporalPendiente();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}

} // namespace

void instalarParadaTarea()
{
    for (const int senal : {SIGINT, SIGTERM}) {
        struct sigaction anterior {};
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        if (::sigaction(senal, nullptr, &anterior) != 0 || anterior.sa_handler == SIG_IGN)
            continue;
        struct sigaction nueva {};
        nueva.sa_handler = alPedirParada;
        sigemptyset(&nueva.sa_mask);
        // The read of a document goes on where the signal found it.
        nueva.sa_flags = SA_RESTART;
        ::sigaction(senal, &nueva, nullptr);
    }
}

int senalParada()
{
    return senalRecibida;
}
