#include "unidad.h"

#include <QHash>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace {

struct Carencias {
    std::mutex cerrojo;
    QHash<QPair<quint64, quint64>, quint8> porUnidad;
};

Carencias &carencias()
{
    static Carencias todas;
    return todas;
}

QPair<quint64, quint64> clave(const Unidad &unidad)
{
    return {quint64(unidad.dispositivo), unidad.montaje};
}

} // namespace

CarpetaVista mirarCarpeta(const QByteArray &ruta)
{
    CarpetaVista vista;
    vista.ruta = ruta;
    struct statx datos;
    // The mount's unique id (Linux 6.8) is never given again; before it, a kernel answers with
    // the mount's id, which a later mount may reuse, but rarely with the same device number.
    if (::statx(AT_FDCWD, ruta.constData(), 0, STATX_INO | STATX_MNT_ID_UNIQUE, &datos) != 0)
        return vista;
    vista.existe = true;
    vista.nodo = ino_t(datos.stx_ino);
    vista.unidad.dispositivo = makedev(datos.stx_dev_major, datos.stx_dev_minor);
    // A kernel without mount ids (before 5.8) leaves the device number alone.
    vista.unidad.montaje =
        (datos.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) ? datos.stx_mnt_id : 0;
    vista.unidad.conocida = true;
    return vista;
}

bool carece(const Unidad &unidad, Carencia carencia)
{
    if (!unidad.conocida)
        return false;
    Carencias &todas = carencias();
    const std::lock_guard<std::mutex> cerrado(todas.cerrojo);
    return todas.porUnidad.value(clave(unidad)) & quint8(carencia);
}

void anotarCarencia(const Unidad &unidad, Carencia carencia)
{
    if (!unidad.conocida)
        return;
    Carencias &todas = carencias();
    const std::lock_guard<std::mutex> cerrado(todas.cerrojo);
    todas.porUnidad[clave(unidad)] |= quint8(carencia);
}
