#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>

// A mounted drive: its device number and the id of its mount. A device number alone could
// name the next drive mounted there (FUSE drives take anonymous numbers, freed at unmount);
// the mount's id changes with every mount.
struct Unidad {
    dev_t dispositivo = 0;
    quint64 montaje = 0;
    bool conocida = false;
};

// A folder as one look saw it (links followed): whether it is there, its identity and drive.
struct CarpetaVista {
    QByteArray ruta;
    bool existe = false;
    ino_t nodo = 0;
    Unidad unidad;
};

CarpetaVista mirarCarpeta(const QByteArray &ruta);

// What a drive was found, by trying, not to do. Remembered for the life of the process, so
// that no later file asks again: through FUSE each question is a trip to its daemon, and on
// exFAT a scan of the folder.
enum class Carencia : quint8 {
    ficherosSinNombre = 1,       // O_TMPFILE
    renombrarSinReemplazar = 2,  // RENAME_NOREPLACE
    enlaces = 4,                 // hard links
};

bool carece(const Unidad &unidad, Carencia carencia);
void anotarCarencia(const Unidad &unidad, Carencia carencia);
