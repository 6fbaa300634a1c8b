#include "ficheroTemporal.h"

#include "carpetasTemporales.h"
#include "temporalPendiente.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
        olvidarTemporalPendiente(nombre_);
    }
}

// ".tolvenir-" + 16 hexadecimal digits + ".tmp": of fixed length, so it fits in any folder
// that takes a document, and recognised without doubt.
const QByteArray prefijoOculto = QByteArrayLiteral(".tolvenir-");
const QByteArray sufijoOculto = QByteArrayLiteral(".tmp");

QByteArray FicheroTemporal::nombreOcultoEn(const QByteArray &carpeta)
{
    return carpeta + '/' + prefijoOculto
           + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0')
           + sufijoOculto;
}

bool FicheroTemporal::esNombreOculto(const QByteArray &nombre)
{
    if (nombre.size() != prefijoOculto.size() + 16 + sufijoOculto.size()
        || !nombre.startsWith(prefijoOculto) || !nombre.endsWith(sufijoOculto))
        return false;
    for (qsizetype i = prefijoOculto.size(); i < prefijoOculto.size() + 16; ++i) {
        const char c = nombre.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

namespace {

// limpiarRestos in the folder dfd (taken and closed here); in our folders too where conCarpetas.
void limpiarRestosEn(int dfd, bool conCarpetas)
{
    DIR *dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (!FicheroTemporal::esNombreOculto(QByteArray(e->d_name)))
            continue;
        // A run at work holds its file or folder locked; only one nobody holds is a leftover.
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat abierto, actual;
        const bool libre = ::fstat(fd, &abierto) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                           && ::fstatat(dfd, e->d_name, &actual, AT_SYMLINK_NOFOLLOW) == 0
                           && actual.st_dev == abierto.st_dev && actual.st_ino == abierto.st_ino;
        if (libre && S_ISREG(abierto.st_mode)) {
            ::unlinkat(dfd, e->d_name, 0);
        } else if (libre && S_ISDIR(abierto.st_mode) && conCarpetas) {
            // Emptied of our files through the descriptor, never through a path: it goes only
            // where nothing else was put in it.
            const int dentro = ::dup(fd);
            if (dentro >= 0)
                limpiarRestosEn(dentro, false);
            ::unlinkat(dfd, e->d_name, AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

void FicheroTemporal::limpiarRestos(const QByteArray &carpeta)
{
    const int dfd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0)
        limpiarRestosEn(dfd, true);
}

bool FicheroTemporal::abrir(const CarpetaVista &carpeta, mode_t modo, CarpetasTemporales *aparte)
{
    carpeta_ = carpeta.ruta;
    unidad_ = carpeta.unidad;
    if (hayProc() && !carece(unidad_, Carencia::ficherosSinNombre)) {
        fd_ = ::open(carpeta_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, modo);
        if (fd_ >= 0) {
            // Held too: the hidden name it takes for a replacing rename is then no leftover.
            ::flock(fd_, LOCK_EX | LOCK_NB);
            return true;
        }
        // The file system (or the kernel) has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        anotarCarencia(unidad_, Carencia::ficherosSinNombre);
    }
    // What fails in our folder fails beside the target with the reason that counts there.
    if (aparte) {
        const QByteArray carpetaAparte = aparte->para(carpeta);
        if (!carpetaAparte.isEmpty() && abrirConNombre(carpetaAparte, modo))
            return true;
    }
    return abrirConNombre(carpeta_, modo);
}

bool FicheroTemporal::abrirConNombre(const QByteArray &carpeta, mode_t modo)
{
    for (int intento = 0; intento < 100; ++intento) {
        const QByteArray nombre = nombreOcultoEn(carpeta);
        anotarTemporalPendiente(nombre);
        fd_ = ::open(nombre.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, modo);
        if (fd_ >= 0) {
            anotarDescriptorTemporal(nombre, fd_);
            nombre_ = nombre;
            // Held while in use, so that no other run takes it for a leftover.
            ::flock(fd_, LOCK_EX | LOCK_NB);
            return true;
        }
        const int error = errno;
        olvidarTemporalPendiente(nombre);
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    return false;
}

bool FicheroTemporal::colocarSinReemplazar(const QByteArray &destino, bool nadaVisto)
{
    if (nombre_.isEmpty()) {
        colocado_ = ::linkat(AT_FDCWD, rutaProc(fd_).constData(), AT_FDCWD, destino.constData(),
                             AT_SYMLINK_FOLLOW)
                    == 0;
        return colocado_;
    }
    // renameat2 refuses atomically; link() does where the file system lacks RENAME_NOREPLACE.
    const bool conNoReemplazar = !carece(unidad_, Carencia::renombrarSinReemplazar);
    const bool conEnlaces = !carece(unidad_, Carencia::enlaces);
    if (conNoReemplazar
        && ::renameat2(AT_FDCWD, nombre_.constData(), AT_FDCWD, destino.constData(),
                       RENAME_NOREPLACE)
               == 0) {
        colocado_ = true;
    } else if (!conNoReemplazar || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        if (conNoReemplazar)
            anotarCarencia(unidad_, Carencia::renombrarSinReemplazar);
        if (conEnlaces && ::link(nombre_.constData(), destino.constData()) == 0) {
            colocado_ = true;
            ::unlink(nombre_.constData());
        } else if (!conEnlaces || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS
                   || errno == EMLINK) {
            if (conEnlaces && errno != EMLINK)
                anotarCarencia(unidad_, Carencia::enlaces);
            // No hard links either (exFAT, FAT): a rename once nothing stands at destino.
            struct stat datos;
            if (!nadaVisto && ::lstat(destino.constData(), &datos) == 0) {
                errno = EEXIST;
                return false;
            }
            if (!nadaVisto && errno != ENOENT)
                return false;
            colocado_ = ::rename(nombre_.constData(), destino.constData()) == 0;
        } else {
            return false;
        }
    } else {
        return false;
    }
    if (colocado_)
        olvidarTemporalPendiente(nombre_);
    return colocado_;
}

bool FicheroTemporal::colocarReemplazando(const QByteArray &destino)
{
    if (!nombre_.isEmpty()) {
        colocado_ = ::rename(nombre_.constData(), destino.constData()) == 0;
        if (colocado_)
            olvidarTemporalPendiente(nombre_);
        return colocado_;
    }
    // linkat never replaces: the file gets a hidden name beside its target for the moment of
    // the rename, which replaces the old file in one step.
    for (int intento = 0; intento < 100; ++intento) {
        const QByteArray nombre = nombreOcultoEn(carpeta_);
        anotarTemporalPendiente(nombre);
        if (::linkat(AT_FDCWD, rutaProc(fd_).constData(), AT_FDCWD, nombre.constData(),
                     AT_SYMLINK_FOLLOW)
            != 0) {
            const int error = errno;
            olvidarTemporalPendiente(nombre);
            if (error == EEXIST)
                continue;
            errno = error;
            return false;
        }
        colocado_ = ::rename(nombre.constData(), destino.constData()) == 0;
        const int error = errno;
        if (!colocado_)
            ::unlink(nombre.constData());
        olvidarTemporalPendiente(nombre);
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
