#include "temporalPendiente.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

char rutaPendiente[PATH_MAX];
volatile sig_atomic_t hayPendiente = 0;

} // namespace

void anotarTemporalPendiente(const QByteArray &ruta)
{
    hayPendiente = 0;
    if (ruta.size() >= qsizetype(sizeof rutaPendiente))
        return;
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
