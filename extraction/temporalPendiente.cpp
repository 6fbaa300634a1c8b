#include "temporalPendiente.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// A list that only grows, each place taken and freed by one atomic step: a signal handler can
// walk it at any moment, and no place is ever freed under it.
struct Plaza {
    enum Estado { libre, ocupandose, anotada };
    std::atomic<int> estado{libre};
    char ruta[PATH_MAX];
    Plaza *siguiente = nullptr;
};
std::atomic<Plaza *> primera{nullptr};

} // namespace

void anotarTemporalPendiente(const QByteArray &ruta)
{
    // No such path can be made: nothing to take away.
    if (ruta.size() >= qsizetype(PATH_MAX))
        return;
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente) {
        int libre = Plaza::libre;
        if (!plaza->estado.compare_exchange_strong(libre, Plaza::ocupandose))
            continue;
        std::memcpy(plaza->ruta, ruta.constData(), size_t(ruta.size()) + 1);
        plaza->estado.store(Plaza::anotada);
        return;
    }
    auto *plaza = new Plaza;
    std::memcpy(plaza->ruta, ruta.constData(), size_t(ruta.size()) + 1);
    plaza->estado.store(Plaza::anotada);
    plaza->siguiente = primera.load();
    while (!primera.compare_exchange_weak(plaza->siguiente, plaza)) {
    }
}

void olvidarTemporalPendiente(const QByteArray &ruta)
{
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente) {
        if (plaza->estado.load() == Plaza::anotada && ruta == plaza->ruta) {
            plaza->estado.store(Plaza::libre);
            return;
        }
    }
}

void eliminarTemporalPendiente()
{
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente) {
        int anotada = Plaza::anotada;
        if (plaza->estado.compare_exchange_strong(anotada, Plaza::ocupandose)) {
            ::unlink(plaza->ruta);
            plaza->estado.store(Plaza::libre);
        }
    }
}

QList<QByteArray> temporalesPendientes()
{
    QList<QByteArray> rutas;
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente)
        if (plaza->estado.load() == Plaza::anotada)
            rutas.append(QByteArray(plaza->ruta));
    return rutas;
}
