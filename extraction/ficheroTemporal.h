#pragma once

#include <QByteArray>
#include <sys/types.h>

// A file being made in a folder, given its final name only once it is complete. Where the file
// system allows it the file has no name at all until then (O_TMPFILE), so nothing is left
// behind however the process ends; elsewhere it has a hidden name of its own, removed on
// failure and on an interrupt or terminate signal. Open for reading and writing.
class FicheroTemporal {
public:
    FicheroTemporal() = default;
    ~FicheroTemporal();
    FicheroTemporal(const FicheroTemporal &) = delete;
    FicheroTemporal &operator=(const FicheroTemporal &) = delete;

    // false, with errno set, when no file can be made in carpeta.
    bool abrir(const QByteArray &carpeta);
    int fd() const { return fd_; }

    // Gives the complete file the name destino, never replacing what stands there: false with
    // errno set (EEXIST when something does).
    bool colocarSinReemplazar(const QByteArray &destino);
    // Puts the complete file at destino in one step, replacing what stands there.
    bool colocarReemplazando(const QByteArray &destino);
    // Closes the file once it is in place; false with errno set when the close reports an error.
    bool cerrar();

private:
    bool abrirConNombre();
    QByteArray nombreOculto() const;

    QByteArray carpeta_;
    QByteArray nombre_;  // the hidden name, when the file has one
    int fd_ = -1;
    bool colocado_ = false;
};
