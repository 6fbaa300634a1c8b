#pragma once

#include "unidad.h"

#include <QByteArray>
#include <sys/types.h>

class CarpetasTemporales;

// A file being made in a folder, given its final name only once it is complete. Where the file
// system allows it the file has no name at all until then (O_TMPFILE), and takes a hidden name
// only for the instant of a replacing rename; elsewhere (exFAT, FAT, many FUSE file systems) it
// has a hidden name all along, beside its target or in the run's folder for them on the same
// drive (CarpetasTemporales). The hidden name is of our own pattern, the file is held locked
// while in use, and the name is removed on failure and on an interrupt or terminate signal,
// and by limpiarRestos after a kill. Open for reading and writing.
class FicheroTemporal {
public:
    FicheroTemporal() = default;
    ~FicheroTemporal();
    FicheroTemporal(const FicheroTemporal &) = delete;
    FicheroTemporal &operator=(const FicheroTemporal &) = delete;

    // false, with errno set, when no file can be made in carpeta. modo is the mode it is made
    // with (the umask applies). What carpeta's drive was found to lack is not tried again. A
    // file that needs a name gets it in the folder aparte gives, where there is one and it
    // takes the file; beside its target otherwise.
    bool abrir(const CarpetaVista &carpeta, mode_t modo = 0666, CarpetasTemporales *aparte = nullptr);
    int fd() const { return fd_; }
    // The file has a hidden name, beside its target or in the run's folder for them (the file
    // system has no unnamed files).
    bool tieneNombre() const { return !nombre_.isEmpty(); }

    // Gives the complete file the name destino, never replacing what stands there: false with
    // errno set (EEXIST when something does). Where the file system can neither refuse
    // atomically nor link, the rename is made once nothing is found at destino: a file made
    // by someone else in the instant between the two is replaced. nadaVisto: nothing stood at
    // destino when it was last looked at, just before this file was begun; that look stands for
    // the one before the rename (on such a drive a scan of the folder), and the instant then
    // spans the writing of the file.
    bool colocarSinReemplazar(const QByteArray &destino, bool nadaVisto);
    // Puts the complete file at destino in one step, replacing what stands there.
    bool colocarReemplazando(const QByteArray &destino);
    // Closes the file once it is in place; false with errno set when the close reports an error.
    bool cerrar();

    // Removes from carpeta the hidden files of our pattern that no process holds, and the
    // hidden folders of our pattern that none holds with such files in them: those a kill left
    // behind. Links are not followed, and nothing else is touched.
    static void limpiarRestos(const QByteArray &carpeta);
    // Whether nombre (one component) is of our hidden pattern.
    static bool esNombreOculto(const QByteArray &nombre);
    // A new path of our hidden pattern in carpeta.
    static QByteArray nombreOcultoEn(const QByteArray &carpeta);

private:
    bool abrirConNombre(const QByteArray &carpeta, mode_t modo);

    QByteArray carpeta_;
    Unidad unidad_;
    QByteArray nombre_;  // the hidden name, when the file has one
    int fd_ = -1;
    bool colocado_ = false;
};
