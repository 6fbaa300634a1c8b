#include "carpetasTemporales.h"

#include "ficheroTemporal.h"
#include "partirRuta.h"
#include "sistemaFicheros.h"
#include "temporalPendiente.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool mismaUnidad(const Unidad &a, const Unidad &b)
{
    return a.dispositivo == b.dispositivo && a.montaje == b.montaje;
}

// The root of the mount carpeta lies on: the highest folder of its resolved path still on that
// mount. Empty when the path cannot be resolved.
QByteArray raizDeUnidad(const CarpetaVista &carpeta, ino_t &nodoRaiz)
{
    char *resuelta = ::realpath(carpeta.ruta.constData(), nullptr);
    if (!resuelta)
        return {};
    QByteArray raiz(resuelta);
    std::free(resuelta);
    nodoRaiz = carpeta.nodo;
    for (QByteArray arriba = raiz; subirCarpeta(arriba);) {
        const CarpetaVista vista = mirarCarpeta(arriba);
        if (!vista.existe || !mismaUnidad(vista.unidad, carpeta.unidad))
            break;
        raiz = arriba;
        nodoRaiz = vista.nodo;
    }
    return raiz;
}

} // namespace

CarpetasTemporales::~CarpetasTemporales()
{
    terminar();
}

QByteArray CarpetasTemporales::para(const CarpetaVista &carpeta)
{
    if (!carpeta.existe || !carpeta.unidad.conocida)
        return {};
    const QPair<quint64, quint64> clave{quint64(carpeta.unidad.dispositivo), carpeta.unidad.montaje};
    auto unidad = porUnidad_.find(clave);
    if (unidad == porUnidad_.end()) {
        DeUnidad nueva;
        if (sistemaFicherosDe(carpeta.ruta).recorreCarpeta)
            nueva.raiz = raizDeUnidad(carpeta, nueva.nodoRaiz);
        unidad = porUnidad_.insert(clave, nueva);
    }
    if (unidad->raiz.isEmpty() || carpeta.nodo == unidad->nodoRaiz)
        return {};
    if (unidad->fd < 0 && !crear(*unidad)) {
        unidad->raiz.clear();
        return {};
    }
    return unidad->carpeta;
}

// Makes our folder at the drive's root once the leftovers of killed runs are gone from there.
bool CarpetasTemporales::crear(DeUnidad &unidad)
{
    FicheroTemporal::limpiarRestos(unidad.raiz);
    for (int intento = 0; intento < 100; ++intento) {
        const QByteArray carpeta = FicheroTemporal::nombreOcultoEn(unidad.raiz);
        anotarCarpetaPendiente(carpeta);
        if (::mkdir(carpeta.constData(), 0700) != 0) {
            const int error = errno;
            olvidarTemporalPendiente(carpeta);
            if (error == EEXIST)
                continue;
            return false;
        }
        const int fd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ::rmdir(carpeta.constData());
            olvidarTemporalPendiente(carpeta);
            return false;
        }
        // Locked, and still the folder made: in the instant before, another run's cleaning
        // could have taken it for a leftover, and then it is that run's to remove.
        struct stat abierta, actual;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &abierta) == 0
            && ::lstat(carpeta.constData(), &actual) == 0 && abierta.st_dev == actual.st_dev
            && abierta.st_ino == actual.st_ino) {
            unidad.carpeta = carpeta;
            unidad.fd = fd;
            return true;
        }
        ::close(fd);
        olvidarTemporalPendiente(carpeta);
    }
    return false;
}

void CarpetasTemporales::terminar()
{
    for (DeUnidad &unidad : porUnidad_) {
        if (unidad.fd < 0)
            continue;
        // Removed while still locked: no other run's cleaning reaches it meanwhile.
        ::rmdir(unidad.carpeta.constData());
        ::close(unidad.fd);
        olvidarTemporalPendiente(unidad.carpeta);
    }
    porUnidad_.clear();
}
