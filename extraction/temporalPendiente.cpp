#include "temporalPendiente.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// A document and its copy at most.
constexpr int plazas = 2;
char rutaPendiente[plazas][PATH_MAX];
volatile sig_atomic_t hayPendiente[plazas] = {};

} // namespace

void anotarTemporalPendiente(const QByteArray &ruta)
{
    if (ruta.size() >= qsizetype(PATH_MAX))
        return;
    for (int i = 0; i < plazas; ++i) {
        if (hayPendiente[i])
            continue;
        std::memcpy(rutaPendiente[i], ruta.constData(), size_t(ruta.size()) + 1);
        hayPendiente[i] = 1;
        return;
    }
}

void olvidarTemporalPendiente(const QByteArray &ruta)
{
    for (int i = 0; i < plazas; ++i) {
        if (hayPendiente[i] && ruta == rutaPendiente[i]) {
            hayPendiente[i] = 0;
            return;
        }
    }
}

void eliminarTemporalPendiente()
{
    for (int i = 0; i < plazas; ++i) {
        if (hayPendiente[i]) {
            hayPendiente[i] = 0;
            ::unlink(rutaPendiente[i]);
        }
    }
}
