#include "ficheroPorLineas.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::runtime_error errorEscribir(const QString &queEs, const QString &ruta, int numeroError)
{
    const QString causa = numeroError == ENOSPC || numeroError == EDQUOT
                              ? QStringLiteral("no queda espacio en el disco")
                              : QString::fromLocal8Bit(std::strerror(numeroError));
    return std::runtime_error(QStringLiteral("No se pudo escribir en %1 %2: %3.")
                                  .arg(queEs, ruta, causa)
                                  .toStdString());
}

ssize_t escribir(int fd, const char *datos, qint64 longitud)
{
    ssize_t n;
    do
        n = ::write(fd, datos, size_t(longitud));
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

FicheroPorLineas::FicheroPorLineas(const QString &ruta, Apertura apertura, const QString &queEs)
    : ruta_(ruta),
      queEs_(queEs),
      fd_(::open(QFile::encodeName(ruta).constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC
                     | (apertura == Apertura::sustituir ? O_TRUNC : 0),
                 0666))
{
    if (fd_ < 0)
        throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(ruta).toStdString());
}

FicheroPorLineas::~FicheroPorLineas()
{
    ::close(fd_);
}

void FicheroPorLineas::anadir(const QByteArray &bytes)
{
    const ssize_t n = escribir(fd_, bytes.constData(), bytes.size());
    if (n == bytes.size())
        return;
    if (n < 0)
        throw errorEscribir(queEs_, ruta_, errno);
    // Cut short, most likely by a full disk: the rest tells why, or goes in after all.
    const ssize_t resto = escribir(fd_, bytes.constData() + n, bytes.size() - n);
    if (resto == bytes.size() - n)
        return;
    const int error = resto < 0 ? errno : ENOSPC;
    quitarParteEscrita(n + qMax<ssize_t>(resto, 0));
    throw errorEscribir(queEs_, ruta_, error);
}

void FicheroPorLineas::asegurarEnDisco()
{
    // A pipe or a terminal has no disk to reach.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        throw errorEscribir(queEs_, ruta_, errno);
}

// Takes the start of a line that could not be written whole off the end of the file again,
// unless another run has appended after it meanwhile.
void FicheroPorLineas::quitarParteEscrita(qint64 escritos)
{
    const off_t fin = ::lseek(fd_, 0, SEEK_CUR);
    struct stat datos;
    if (fin >= escritos && ::fstat(fd_, &datos) == 0 && datos.st_size == fin) {
        // When even this fails there is nothing more to be done about it.
        [[maybe_unused]] const int resultado = ::ftruncate(fd_, fin - escritos);
    }
}
