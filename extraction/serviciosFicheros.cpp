#include "serviciosFicheros.h"

#include "consulta.h"
#include "errorExtraccion.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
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

bool escribirTodo(int fd, const char *datos, qint64 longitud)
{
    while (longitud > 0) {
        const ssize_t n = ::write(fd, datos, size_t(longitud));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        datos += n;
        longitud -= n;
    }
    return true;
}

// Puts the complete file temporal at destino. Without reemplazar it never replaces what
// stands there: renameat2 refuses atomically, and link() does where the file system
// lacks RENAME_NOREPLACE.
bool colocar(const QByteArray &temporal, const QByteArray &destino, bool reemplazar)
{
    if (reemplazar)
        return ::rename(temporal.constData(), destino.constData()) == 0;
    if (::renameat2(AT_FDCWD, temporal.constData(), AT_FDCWD, destino.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(temporal.constData(), destino.constData()) != 0)
        return false;
    ::unlink(temporal.constData());
    return true;
}

// A file being written beside its target under a hidden name of its own; removed unless it
// has been put in place.
class FicheroTemporal {
public:
    explicit FicheroTemporal(const QByteArray &carpeta)
    {
        for (int intento = 0; intento < 100; ++intento) {
            ruta_ = carpeta + "/.tolvenir-"
                    + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
            fd_ = ::open(ruta_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST)
                return;
        }
    }
    ~FicheroTemporal()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!colocado_)
            ::unlink(ruta_.constData());
    }
    FicheroTemporal(const FicheroTemporal &) = delete;
    FicheroTemporal &operator=(const FicheroTemporal &) = delete;

    bool abierto() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QByteArray &ruta() const { return ruta_; }

    // Closes; 0 or the error number. No flush to disk here: one per file would cost more than
    // the write itself on a run of small documents, so a run flushes once at its end.
    int cerrar()
    {
        const int error = ::close(fd_) != 0 ? errno : 0;
        fd_ = -1;
        return error;
    }
    bool colocarEn(const QByteArray &destino, bool reemplazar)
    {
        colocado_ = colocar(ruta_, destino, reemplazar);
        return colocado_;
    }

private:
    QByteArray ruta_;
    int fd_ = -1;
    bool colocado_ = false;
};

bool estado(const QString &ruta, struct stat &datos)
{
    if (ruta.isEmpty() || !rutaRepresentable(ruta))
        return false;
    return ::stat(QFile::encodeName(ruta).constData(), &datos) == 0;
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
    QString visible = texto;
    visible.replace(QChar(0), QStringLiteral("\\0"));
    throw ErrorExtraccion(QStringLiteral("Invalid character in file name \"%1\"").arg(visible));
}

void ServiciosFicherosSistema::asegurarEnDisco()
{
    ::sync();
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

bool ServiciosFicherosSistema::copiarSinReemplazar(const QString &origen, const QString &destino)
{
    if (!rutaRepresentable(origen) || !rutaRepresentable(destino) || destino.isEmpty())
        return false;
    const QByteArray rutaDestino = QFile::encodeName(destino);
    struct stat datos;
    if (::lstat(rutaDestino.constData(), &datos) == 0)
        return false;

    const int entrada = ::open(QFile::encodeName(origen).constData(), O_RDONLY | O_CLOEXEC);
    if (entrada < 0)
        return false;
    struct Cierre {
        int fd;
        ~Cierre() { ::close(fd); }
    } cierre{entrada};
    if (::fstat(entrada, &datos) != 0 || !S_ISREG(datos.st_mode))
        return false;

    QByteArray carpeta, nombre;
    partirRuta(rutaDestino, carpeta, nombre);
    if (nombre.isEmpty())
        return false;
    FicheroTemporal temporal(carpeta);
    if (!temporal.abierto())
        return false;
    char bloque[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(entrada, bloque, sizeof bloque);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!escribirTodo(temporal.fd(), bloque, n))
            return false;
    }
    if (temporal.cerrar() != 0)
        return false;
    return temporal.colocarEn(rutaDestino, false);
}

void ServiciosFicherosSistema::escribirDocumento(const Campo &campo, const QString &ruta,
                                                 bool reemplazar)
{
    comprobarNombreRepresentable(ruta);
    const QByteArray destino = QFile::encodeName(ruta);
    QByteArray carpeta, nombre;
    partirRuta(destino, carpeta, nombre);
    // The path names a folder: nothing can be written there.
    if (nombre.isEmpty() || nombre == "." || nombre == "..")
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));

    FicheroTemporal temporal(carpeta);
    if (!temporal.abierto())
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));
    if (reemplazar) {
        // The new file keeps the permissions of the one it replaces.
        struct stat anterior;
        if (::stat(destino.constData(), &anterior) == 0 && S_ISREG(anterior.st_mode))
            ::fchmod(temporal.fd(), anterior.st_mode & 07777);
    }

    qint64 escritos = 0;
    const qint64 entregados = campo.leerDocumento([&](const char *datos, qint64 longitud) {
        if (!escribirTodo(temporal.fd(), datos, longitud))
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
        escritos += longitud;
    });
    if (entregados != escritos)
        throw ErrorExtraccion(QStringLiteral("Cannot write file %1: %2 of %3 bytes written")
                                  .arg(ruta).arg(escritos).arg(entregados));
    if (const int error = temporal.cerrar())
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, error));
    if (!temporal.colocarEn(destino, reemplazar))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta));
}
