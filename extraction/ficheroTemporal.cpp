#include "ficheroTemporal.h"

#include "temporalPendiente.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An unnamed file is named through /proc: linkat with AT_EMPTY_PATH would need a privilege.
bool hayProc()
{
    static const bool hay = ::access("/proc/self/fd", X_OK) == 0;
    return hay;
}

QByteArray rutaProc(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

} // namespace

FicheroTemporal::~FicheroTemporal()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!nombre_.isEmpty() && !colocado_) {
        ::unlink(nombre_.constData());
        olvidarTemporalPendiente();
    }
}

QByteArray FicheroTemporal::nombreOculto() const
{
    return carpeta_ + "/.tolvenir-"
           + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
}

bool FicheroTemporal::abrir(const QByteArray &carpeta)
{
    carpeta_ = carpeta;
    if (hayProc()) {
        fd_ = ::open(carpeta.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return true;
        // The file system (or the kernel) has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
    }
    return abrirConNombre();
}

bool FicheroTemporal::abrirConNombre()
{
    for (int intento = 0; intento < 100; ++intento) {
        const QByteArray nombre = nombreOculto();
        anotarTemporalPendiente(nombre);
        fd_ = ::open(nombre.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            nombre_ = nombre;
            return true;
        }
        const int error = errno;
        olvidarTemporalPendiente();
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    return false;
}

bool FicheroTemporal::colocarSinReemplazar(const QByteArray &destino)
{
    if (nombre_.isEmpty()) {
        colocado_ = ::linkat(AT_FDCWD, rutaProc(fd_).constData(), AT_FDCWD, destino.constData(),
                             AT_SYMLINK_FOLLOW)
                    == 0;
        return colocado_;
    }
    // renameat2 refuses atomically; link() does where the file system lacks RENAME_NOREPLACE.
    if (::renameat2(AT_FDCWD, nombre_.constData(), AT_FDCWD, destino.constData(),
                    RENAME_NOREPLACE)
        == 0) {
        colocado_ = true;
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        if (::link(nombre_.constData(), destino.constData()) != 0)
            return false;
        colocado_ = true;
        ::unlink(nombre_.constData());
    }
    if (colocado_)
        olvidarTemporalPendiente();
    return colocado_;
}

bool FicheroTemporal::colocarReemplazando(const QByteArray &destino)
{
    if (!nombre_.isEmpty()) {
        colocado_ = ::rename(nombre_.constData(), destino.constData()) == 0;
        if (colocado_)
            olvidarTemporalPendiente();
        return colocado_;
    }
    // linkat never replaces: the file gets a hidden name beside its target for the moment of
    // the rename, which replaces the old file in one step.
    for (int intento = 0; intento < 100; ++intento) {
        const QByteArray nombre = nombreOculto();
        anotarTemporalPendiente(nombre);
        if (::linkat(AT_FDCWD, rutaProc(fd_).constData(), AT_FDCWD, nombre.constData(),
                     AT_SYMLINK_FOLLOW)
            != 0) {
            const int error = errno;
            olvidarTemporalPendiente();
            if (error == EEXIST)
                continue;
            errno = error;
            return false;
        }
        colocado_ = ::rename(nombre.constData(), destino.constData()) == 0;
        const int error = errno;
        if (!colocado_)
            ::unlink(nombre.constData());
        olvidarTemporalPendiente();
        errno = error;
        return colocado_;
    }
    return false;
}

bool FicheroTemporal::cerrar()
{
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}
