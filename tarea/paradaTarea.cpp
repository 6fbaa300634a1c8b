#include "paradaTarea.h"

#include "temporalPendiente.h"

#include <csignal>

namespace {

volatile sig_atomic_t senalRecibida = 0;

extern "C" void terminarEnElActo(int senal)
{
    eliminarTemporalPendiente();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}

extern "C" void alPedirParada(int senal)
{
    if (senalRecibida != 0) {
        terminarEnElActo(senal);
        return;
    }
    senalRecibida = senal;
    // A Ctrl+C reaches the whole pipeline: a reader of our output (tee, less) may be gone
    // already. The run still ends as asked, with the manifest's rows, rather than by SIGPIPE.
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    ::sigaction(SIGPIPE, &ignorar, nullptr);
}

void instalar(int senal, void (*manejador)(int))
{
    struct sigaction anterior {};
    // A signal ignored when the program started (nohup, a background job) stays ignored.
    if (::sigaction(senal, nullptr, &anterior) != 0 || anterior.sa_handler == SIG_IGN)
        return;
    struct sigaction nueva {};
    nueva.sa_handler = manejador;
    sigemptyset(&nueva.sa_mask);
    // The read of a document goes on where the signal found it.
    nueva.sa_flags = SA_RESTART;
    ::sigaction(senal, &nueva, nullptr);
}

} // namespace

void instalarParadaTarea()
{
    // A hang-up ends the run at once, as it would have, without a partial file.
    instalar(SIGHUP, terminarEnElActo);
    for (const int senal : {SIGINT, SIGTERM})
        instalar(senal, alPedirParada);
}

int senalParada()
{
    return senalRecibida;
}
