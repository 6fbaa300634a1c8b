#include "paradaTarea.h"

#include "temporalPendiente.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>

namespace {

volatile sig_atomic_t senalRecibida = 0;
pthread_t hiloPrincipal;  // the run's own thread: a second signal ends the process there
// Read by the signal handlers: lock-free atomics only.
std::atomic<bool> enServidor = false;
std::atomic<bool> cancelacionPendiente = false;
static_assert(std::atomic<bool>::is_always_lock_free);
// Posted by a handler: the thread that sends the cancel wakes at once.
struct Aviso {
    Aviso() { ::sem_init(&semaforo, 0, 0); }
    sem_t semaforo;
} aviso;

void esperarCancelacionEnCurso()
{
    timespec ahora {};
    ::clock_gettime(CLOCK_MONOTONIC, &ahora);
    const time_t limite = ahora.tv_sec + 2;
    const timespec pausa{0, 5'000'000};
    while (cancelacionPendiente.load() && ahora.tv_sec < limite) {
        ::nanosleep(&pausa, nullptr);
        ::clock_gettime(CLOCK_MONOTONIC, &ahora);
    }
}

extern "C" void terminarEnElActo(int senal)
{
    eliminarTemporalPendiente();
    ::signal(senal, SIG_DFL);
    ::raise(senal);
}

extern "C" void alPedirParada(int senal)
{
    const int errnoAntes = errno;
    if (senalRecibida != 0) {
        // Handled on the run's thread, which then stands still while it waits: elsewhere the
        // run would go on meanwhile, and the thread waited on might be this very one.
        if (!::pthread_equal(::pthread_self(), hiloPrincipal)) {
            ::pthread_kill(hiloPrincipal, senal);
            errno = errnoAntes;
            return;
        }
        esperarCancelacionEnCurso();
        terminarEnElActo(senal);
        return;
    }
    senalRecibida = senal;
    if (enServidor.load())
        cancelacionPendiente = true;
    ::sem_post(&aviso.semaforo);
    // A Ctrl+C reaches the whole pipeline: a reader of our output (tee, less) may be gone
    // already. The run still ends as asked, with the manifest's rows, rather than by SIGPIPE.
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    ::sigaction(SIGPIPE, &ignorar, nullptr);
    errno = errnoAntes;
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
    hiloPrincipal = ::pthread_self();
    // A hang-up ends the run at once, as it would have, without a partial file.
    instalar(SIGHUP, terminarEnElActo);
    for (const int senal : {SIGINT, SIGTERM})
        instalar(senal, alPedirParada);
}

int senalParada()
{
    return senalRecibida;
}

void marcarEsperaEnServidor(bool esperando)
{
    // Marked before the signal is looked at: a signal that comes in between finds the mark.
    enServidor = esperando;
    if (esperando && senalRecibida != 0) {
        cancelacionPendiente = true;
        ::sem_post(&aviso.semaforo);
    }
    if (!esperando)
        cancelacionPendiente = false;
}

bool esperarCancelacionPedida(std::chrono::milliseconds plazo)
{
    timespec hasta {};
    ::clock_gettime(CLOCK_REALTIME, &hasta);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(plazo).count();
    hasta.tv_sec += time_t(ns / 1'000'000'000);
    hasta.tv_nsec += long(ns % 1'000'000'000);
    if (hasta.tv_nsec >= 1'000'000'000) {
        ++hasta.tv_sec;
        hasta.tv_nsec -= 1'000'000'000;
    }
    while (::sem_timedwait(&aviso.semaforo, &hasta) != 0 && errno == EINTR) {
    }
    if (senalRecibida == 0 || !enServidor.load())
        return false;
    cancelacionPendiente = true;
    return true;
}

void cancelacionEnviada()
{
    cancelacionPendiente = false;
}
