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
    std::atomic<bool> carpeta{false};
    std::atomic<int> descriptor{-1};
    char ruta[PATH_MAX];
    Plaza *siguiente = nullptr;
};
std::atomic<Plaza *> primera{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void anotar(const QByteArray &ruta, bool carpeta)
{
    // No such path can be made: nothing to take away.
    if (ruta.size() >= qsizetype(PATH_MAX))
        return;
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente) {
        int libre = Plaza::libre;
        if (!plaza->estado.compare_exchange_strong(libre, Plaza::ocupandose))
            continue;
        plaza->carpeta = carpeta;
        plaza->descriptor = -1;
        std::memcpy(plaza->ruta, ruta.constData(), size_t(ruta.size()) + 1);
        plaza->estado.store(Plaza::anotada);
        return;
    }
    auto *plaza = new Plaza;
    plaza->carpeta = carpeta;
    std::memcpy(plaza->ruta, ruta.constData(), size_t(ruta.size()) + 1);
    plaza->estado.store(Plaza::anotada);
    plaza->siguiente = primera.load();
    while (!primera.compare_exchange_weak(plaza->siguiente, plaza)) {
    }
}

// Removes what is noted of one kind.
void eliminar(bool carpetas)
{
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente) {
        if (plaza->carpeta.load() != carpetas)
            continue;
        int anotada = Plaza::anotada;
        if (!plaza->estado.compare_exchange_strong(anotada, Plaza::ocupandose))
            continue;
        // Freed and taken again for the other kind in between: left as it is now.
        if (plaza->carpeta.load() != carpetas) {
            plaza->estado.store(Plaza::anotada);
            continue;
        }
        if (const int fd = plaza->descriptor.exchange(-1); fd >= 0)
            ::close(fd);
        if (carpetas)
            ::rmdir(plaza->ruta);
        else
            ::unlink(plaza->ruta);
        plaza->estado.store(Plaza::libre);
    }
}

} // namespace

void anotarTemporalPendiente(const QByteArray &ruta)
{
    anotar(ruta, false);
}

void anotarCarpetaPendiente(const QByteArray &ruta)
{
    anotar(ruta, true);
}

void anotarDescriptorTemporal(const QByteArray &ruta, int fd)
{
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente) {
        if (plaza->estado.load() == Plaza::anotada && ruta == plaza->ruta) {
            plaza->descriptor.store(fd);
            return;
        }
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
    // A folder is empty once the files in it are gone.
    eliminar(false);
    eliminar(true);
}

QList<QByteArray> temporalesPendientes()
{
    QList<QByteArray> rutas;
    for (Plaza *plaza = primera.load(); plaza; plaza = plaza->siguiente)
        if (plaza->estado.load() == Plaza::anotada)
            rutas.append(QByteArray(plaza->ruta));
    return rutas;
}
