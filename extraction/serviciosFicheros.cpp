#include "serviciosFicheros.h"

#include "consulta.h"
#include "copiaDatos.h"
#include "errorExtraccion.h"
#include "ficheroTemporal.h"
#include "nombreDocumento.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString mensajeNoSeCrea(const QString &ruta)
{
    return QStringLiteral("Cannot create file %1").arg(ruta);
}

QString mensajeNoSeEscribe(const QString &ruta, int numeroError)
{
    return QStringLiteral("Cannot write file %1: %2")
        .arg(ruta, QString::fromLocal8Bit(std::strerror(numeroError)));
}

// The folder part of a native path and its last component.
void partirRuta(const QByteArray &ruta, QByteArray &carpeta, QByteArray &nombre)
{
    const qsizetype barra = ruta.lastIndexOf('/');
    if (barra < 0) {
        carpeta = QByteArrayLiteral(".");
        nombre = ruta;
    } else {
        carpeta = barra == 0 ? QByteArrayLiteral("/") : ruta.left(barra);
        nombre = ruta.mid(barra + 1);
    }
}

bool estado(const QString &ruta, struct stat &datos)
{
    if (ruta.isEmpty() || !rutaRepresentable(ruta))
        return false;
    return ::stat(QFile::encodeName(ruta).constData(), &datos) == 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return fd_; }
    bool cerrar()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The file that stands at destino, opened to be written where it stands; -1 with errno set.
// A symbolic link is never followed (ELOOP), and opening never waits on a pipe.
int abrirExistente(const QByteArray &destino)
{
    return ::open(destino.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Streams campo's value into fd, straight from the reader's chunks.
void volcar(const Campo &campo, int fd, const QString &ruta, const TrozosEscritos &trozos)
{
    qint64 escritos = 0;
    const qint64 entregados = campo.leerDocumento([&](const char *datos, qint64 longitud) {
        if (!escribirTodo(fd, datos, longitud))
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
        escritos += longitud;
        if (trozos)
            trozos(datos, longitud);
    });
    if (entregados != escritos)
        throw ErrorExtraccion(QStringLiteral("Cannot write file %1: %2 of %3 bytes written")
                                  .arg(ruta)
                                  .arg(escritos)
                                  .arg(entregados));
}

} // namespace

bool rutaRepresentable(QStringView ruta)
{
    return !ruta.contains(QChar(0)) && ruta.isValidUtf16();
}

void comprobarNombreRepresentable(const QString &texto)
{
    if (rutaRepresentable(texto))
        return;
    throw ErrorExtraccion(
        QStringLiteral("Invalid character in file name \"%1\"").arg(textoVisible(texto)));
}

bool ServiciosFicherosSistema::existeCarpeta(const QString &ruta) const
{
    struct stat datos;
    return estado(ruta, datos) && S_ISDIR(datos.st_mode);
}

bool ServiciosFicherosSistema::existeFichero(const QString &ruta) const
{
    struct stat datos;
    return estado(ruta, datos) && !S_ISDIR(datos.st_mode);
}

void ServiciosFicherosSistema::crearCarpeta(const QString &ruta)
{
    if (ruta.isEmpty() || !rutaRepresentable(ruta))
        return;
    ::mkdir(QFile::encodeName(ruta).constData(), 0777);
}

void ServiciosFicherosSistema::comprobarNoEsFicheroPropio(const QString &ruta) const
{
    if (rutaRepresentable(ruta))
        propios_.comprobar(ruta);
}

bool ServiciosFicherosSistema::copiarSinReemplazar(const QString &origen, const QString &destino)
{
    const auto fallo = [&](int numeroError) {
        return ErrorExtraccion(QStringLiteral("Cannot copy file %1 to %2: %3")
                                   .arg(origen, destino,
                                        QString::fromLocal8Bit(std::strerror(numeroError))));
    };
    if (!rutaRepresentable(origen) || !rutaRepresentable(destino) || destino.isEmpty())
        throw fallo(EINVAL);
    const QByteArray rutaDestino = QFile::encodeName(destino);
    QByteArray carpeta, nombre;
    partirRuta(rutaDestino, carpeta, nombre);
    if (nombre.isEmpty())
        throw fallo(EISDIR);
    struct stat datos;
    if (::lstat(rutaDestino.constData(), &datos) == 0)
        return false;

    const Descriptor entrada(::open(QFile::encodeName(origen).constData(), O_RDONLY | O_CLOEXEC));
    if (entrada.fd() < 0 || ::fstat(entrada.fd(), &datos) != 0)
        throw fallo(errno);
    if (!S_ISREG(datos.st_mode))
        throw fallo(EINVAL);
    // As a file copy of the system makes it: the source's mode (before any byte goes in) and
    // modification time, so that a document only its owner may read does not become readable
    // by all.
    FicheroTemporal temporal;
    const struct timespec tiempos[2] = {{0, UTIME_OMIT}, datos.st_mtim};
    if (!temporal.abrir(carpeta) || ::fchmod(temporal.fd(), datos.st_mode & 0777) != 0
        || !copiarDatos(entrada.fd(), temporal.fd()) || ::futimens(temporal.fd(), tiempos) != 0)
        throw fallo(errno);
    anotarEscrito(temporal.fd(), carpeta);
    if (!temporal.colocarSinReemplazar(rutaDestino)) {
        // Another run put a file there after it was looked for: as if it had been there.
        if (errno == EEXIST)
            return false;
        throw fallo(errno);
    }
    if (!temporal.cerrar())
        throw fallo(errno);
    return true;
}

void ServiciosFicherosSistema::escribirDocumento(const Campo &campo, const QString &ruta,
                                                 bool reemplazarFichero,
                                                 const TrozosEscritos &trozos)
{
    comprobarNombreRepresentable(ruta);
    const QByteArray destino = QFile::encodeName(ruta);
    QByteArray carpeta, nombre;
    partirRuta(destino, carpeta, nombre);
    // The path names a folder: nothing can be written there.
    if (nombre.isEmpty() || nombre == "." || nombre == "..")
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));

    FicheroTemporal temporal;
    if (!temporal.abrir(carpeta)) {
        if (!reemplazarFichero || (errno != EACCES && errno != EPERM))
            throw ErrorExtraccion(mensajeNoSeCrea(ruta));
        // The folder takes no new file, but the file that stands there may be written: it is
        // written where it stands.
        Descriptor existente(abrirExistente(destino));
        struct stat datos;
        if (existente.fd() < 0 || ::fstat(existente.fd(), &datos) != 0 || !S_ISREG(datos.st_mode))
            throw ErrorExtraccion(mensajeNoSeCrea(ruta));
        if (::ftruncate(existente.fd(), 0) != 0)
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
        volcar(campo, existente.fd(), ruta, trozos);
        anotarEscrito(existente.fd(), carpeta);
        if (!existente.cerrar())
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
        return;
    }

    volcar(campo, temporal.fd(), ruta, trozos);
    anotarEscrito(temporal.fd(), carpeta);
    if (reemplazarFichero) {
        reemplazar(temporal, destino, ruta);
    } else if (!temporal.colocarSinReemplazar(destino)) {
        const int error = errno;
        struct stat datos;
        if (error == EEXIST && ::lstat(destino.constData(), &datos) == 0 && !S_ISDIR(datos.st_mode))
            throw ErrorFicheroExistente(QStringLiteral("File %1 exists").arg(ruta));
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));
    }
    if (temporal.fd() >= 0 && !temporal.cerrar())
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
}

// Puts the complete file temporal in the place of what stands at destino, as the old file
// was: its owner, group and mode.
void ServiciosFicherosSistema::reemplazar(FicheroTemporal &temporal, const QByteArray &destino,
                                          const QString &ruta)
{
    Descriptor existente(abrirExistente(destino));
    if (existente.fd() < 0) {
        const int error = errno;
        // Nothing there any more; or a symbolic link, which is replaced itself, never followed.
        if ((error == ENOENT && temporal.colocarSinReemplazar(destino))
            || (error == ELOOP && temporal.colocarReemplazando(destino)))
            return;
        // A file this user may not write is not replaced behind its back, and a folder cannot be.
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));
    }
    struct stat datos;
    if (::fstat(existente.fd(), &datos) != 0 || !S_ISREG(datos.st_mode))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));
    if ((datos.st_uid != ::geteuid() || datos.st_gid != ::getegid())
        && ::fchown(temporal.fd(), datos.st_uid, datos.st_gid) != 0) {
        // The new file cannot be given the old one's owner: the old file takes the new content.
        if (::ftruncate(existente.fd(), 0) != 0 || !copiarDatos(temporal.fd(), existente.fd())
            || !existente.cerrar())
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
        temporal.cerrar();
        return;
    }
    if (::fchmod(temporal.fd(), datos.st_mode & 07777) != 0 || !temporal.colocarReemplazando(destino))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));
}

void ServiciosFicherosSistema::anotarEscrito(int fd, const QByteArray &carpeta)
{
    if (dispositivoDeCarpeta_.contains(carpeta))
        return;
    struct stat datos;
    if (::fstat(fd, &datos) != 0)
        return;
    dispositivoDeCarpeta_.insert(carpeta, datos.st_dev);
    carpetaPorDispositivo_.emplace(datos.st_dev, carpeta);
}

void ServiciosFicherosSistema::asegurarEnDisco()
{
    for (const auto &[dispositivo, carpeta] : carpetaPorDispositivo_) {
        const int fd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // The folder went away since: no descriptor on that file system is left.
            ::sync();
            continue;
        }
        ::syncfs(fd);
        ::close(fd);
    }
    dispositivoDeCarpeta_.clear();
    carpetaPorDispositivo_.clear();
}
