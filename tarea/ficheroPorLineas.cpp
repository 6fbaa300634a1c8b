#include "ficheroPorLineas.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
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

QString conMayuscula(QString texto)
{
    if (!texto.isEmpty())
        texto[0] = texto[0].toUpper();
    return texto;
}

} // namespace

FicheroPorLineas::FicheroPorLineas(const QString &ruta, Apertura apertura, const QString &queEs,
                                   const FicherosPropios &propios)
    : ruta_(ruta), queEs_(queEs)
{
    const auto propio = [&](const QString &cual) {
        return ErrorFicheroNoDisponible(
            QStringLiteral("%1 %2 es el fichero %3, del propio programa o de esta misma "
                           "ejecución: elija otro.")
                .arg(conMayuscula(queEs), ruta, cual)
                .toStdString());
    };
    const QByteArray nativa = QFile::encodeName(ruta);
    // Before anything is opened: a file of ours that does not exist yet is not to be made.
    if (const QString cual = propios.ficheroAlcanzado(nativa); !cual.isEmpty())
        throw propio(cual);
    // Never truncated on opening: the file may be another run's, or become one of ours.
    fd_ = ::open(nativa.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(ruta).toStdString());
    if (const QString cual = propios.ficheroDe(fd_); !cual.isEmpty()) {
        ::close(fd_);
        throw propio(cual);
    }
    int bloqueo;
    do
        bloqueo = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (bloqueo != 0 && errno == EINTR);
    // A file system without locks (ENOLCK, EOPNOTSUPP) takes the file as it is.
    if (bloqueo != 0 && errno == EWOULDBLOCK) {
        ::close(fd_);
        throw ErrorFicheroNoDisponible(
            QStringLiteral("%1 %2 está en uso por otra ejecución de tolvenir-tarea: no se empieza "
                           "una segunda con el mismo fichero.")
                .arg(conMayuscula(queEs), ruta)
                .toStdString());
    }
    if (apertura == Apertura::sustituir && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        throw errorEscribir(queEs_, ruta_, error);
    }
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
