#include "temporalPendiente.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int senales[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int numeroSenales = int(sizeof senales / sizeof senales[0]);

char rutaPendiente[PATH_MAX];
volatile sig_atomic_t hayPendiente = 0;
struct sigaction anteriores[numeroSenales];

extern "C" void alRecibirSenal(int senal)
{
    for (int i = 0; i < numeroSenales; ++i) {
        if (senales[i] != senal)
            continue;
        const struct sigaction &anterior = anteriores[i];
        if (anterior.sa_handler == SIG_DFL) {
            // Ends the process as the signal would have: delivered again once this returns.
            eliminarTemporalPendiente();
            ::sigaction(senal, &anterior, nullptr);
            ::raise(senal);
        } else if (anterior.sa_flags & SA_SIGINFO) {
            anterior.sa_sigaction(senal, nullptr, nullptr);
        } else {
            anterior.sa_handler(senal);
        }
    }
}

void instalarManejadores()
{
    static bool instalados = false;
    if (instalados)
        return;
    instalados = true;
    for (int i = 0; i < numeroSenales; ++i) {
        if (::sigaction(senales[i], nullptr, &anteriores[i]) != 0
            || anteriores[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction nueva {};
        nueva.sa_handler = alRecibirSenal;
        sigemptyset(&nueva.sa_mask);
        nueva.sa_flags = SA_RESTART;
        ::sigaction(senales[i], &nueva, nullptr);
    }
}

} // namespace

void anotarTemporalPendiente(const QByteArray &ruta)
{
    hayPendiente = 0;
    if (ruta.size() >= qsizetype(sizeof rutaPendiente))
        return;
    instalarManejadores();
    std::memcpy(rutaPendiente, ruta.constData(), size_t(ruta.size()) + 1);
    hayPendiente = 1;
}

void olvidarTemporalPendiente()
{
    hayPendiente = 0;
}

void eliminarTemporalPendiente()
{
    if (hayPendiente) {
        hayPendiente = 0;
        ::unlink(rutaPendiente);
    }
}
