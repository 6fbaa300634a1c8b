#include "serviciosFicheros.h"

#include "copiaDatos.h"
#include "errorExtraccion.h"
#include "ficheroTemporal.h"
#include "nombreDocumento.h"
#include "partirRuta.h"
#include "sistemaFicheros.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Why a file could not be made, from the error of the call that made or placed it.
QString causaNoSeCrea(int numeroError)
{
    switch (numeroError) {
    case ENOENT:
        return QStringLiteral("its folder is not there");
    case EACCES:
    case EPERM:
        return QStringLiteral("no permission to write there");
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EROFS:
        return QStringLiteral("the drive is read-only");
    case EINVAL:
    case EILSEQ:
        return QStringLiteral("the file system of its folder does not take that name");
    case EISDIR:
        return QStringLiteral("a folder stands there");
    case ENOTDIR:
        return QStringLiteral("a part of its folder's path is a file");
    case EEXIST:
        return QStringLiteral("what stands there is not a regular file");
    default:
        return QString::fromLocal8Bit(std::strerror(numeroError));
    }
}

QString mensajeNoSeEscribe(const QString &ruta, int numeroError)
{
    return QStringLiteral("Cannot write file %1: %2")
        .arg(ruta, QString::fromLocal8Bit(std::strerror(numeroError)));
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

// Throws why no file could be begun beside ruta (error); returns only where the folder takes
// no new file but the file that stands there may be rewritten in place.
void comprobarSinTemporal(const QString &ruta, int error, bool reemplazarFichero)
{
    // The hidden file's name is short: only the folder's path can be too long for it.
    if (error == ENAMETOOLONG)
        throw ErrorExtraccion(mensajeRutaLarga(ruta));
    // The folder went away (or never was): said apart, since nothing was read yet.
    if (error == ENOENT)
        throw ErrorCarpetaNoExiste(mensajeNoSeCrea(ruta, ENOENT));
    if (!reemplazarFichero || (error != EACCES && error != EPERM && error != EROFS))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, error));
}

// Streams the document into fd, straight from its pieces.
void volcar(const FuenteTrozos &fuente, int fd, const QString &ruta, const TrozosEscritos &trozos)
{
    qint64 escritos = 0;
    const qint64 entregados = fuente.leerTrozos([&](const char *datos, qint64 longitud) {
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

const char *const nombreAcl = "system.posix_acl_access";
const quint16 etiquetaGrupo = 0x04;    // the owning group's entry
const quint16 etiquetaMascara = 0x10;
const quint16 etiquetaOtros = 0x20;

// The access ACL of fd, in the kernel's form: a 4-byte version, then entries of tag and
// permission (2 bytes each) and id (4 bytes), little-endian. Empty where it has none; false,
// errno set, where it cannot be read.
bool leerAcl(int fd, QByteArray &acl)
{
    acl.clear();
    ssize_t n;
    while ((n = ::fgetxattr(fd, nombreAcl, nullptr, 0)) > 0) {
        acl.resize(n);
        n = ::fgetxattr(fd, nombreAcl, acl.data(), size_t(acl.size()));
        if (n >= 0 || errno != ERANGE)
            break;
    }
    if (n < 0) {
        acl.clear();
        return errno == ENODATA || errno == ENOTSUP || errno == ENOSYS;
    }
    acl.truncate(n);
    return true;
}

// Where the permission of the entry tagged etiqueta lies in acl; -1 where it has none.
qsizetype posicionPermiso(const QByteArray &acl, quint16 etiqueta)
{
    for (qsizetype i = 4; i + 8 <= acl.size(); i += 8) {
        if ((uchar(acl.at(i)) | uchar(acl.at(i + 1)) << 8) == etiqueta)
            return i + 2;
    }
    return -1;
}

int permisoEn(const QByteArray &acl, qsizetype posicion)
{
    return uchar(acl.at(posicion)) & 07;  // the low byte holds all of rwx
}

// The attributes that carry permissions: an ACL that cannot be kept would leave its mask as
// group permission, and a user attribute is the user's data.
bool atributoImprescindible(const char *nombre)
{
    return std::strncmp(nombre, "user.", 5) == 0
           || std::strcmp(nombre, nombreAcl) == 0;
}

// The extended attributes of viejo (its ACL among them) given to nuevo; nuevo loses an ACL it
// took from its folder's default when viejo had none. false, errno set, when one that matters
// cannot be given; the others (security.*, trusted.*) need a privilege and are left.
bool copiarAtributosExtendidos(int viejo, int nuevo)
{
    QByteArray nombres(1024, Qt::Uninitialized);
    ssize_t n;
    while ((n = ::flistxattr(viejo, nombres.data(), size_t(nombres.size()))) < 0 && errno == ERANGE)
        nombres.resize(nombres.size() * 4);
    if (n < 0)
        return errno == ENOTSUP || errno == ENOSYS;
    nombres.truncate(n);
    bool hayAcl = false;
    QByteArray valor(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < nombres.size();) {
        const char *nombre = nombres.constData() + i;
        i += qsizetype(std::strlen(nombre)) + 1;
        ssize_t m;
        while ((m = ::fgetxattr(viejo, nombre, valor.data(), size_t(valor.size()))) < 0
               && errno == ERANGE)
            valor.resize(valor.size() * 4);
        if (m < 0 || ::fsetxattr(nuevo, nombre, valor.constData(), size_t(m), 0) != 0) {
            if (atributoImprescindible(nombre))
                return false;
            continue;
        }
        if (std::strcmp(nombre, nombreAcl) == 0)
            hayAcl = true;
    }
    if (hayAcl)
        return true;
    // What counts is that the new file has none: asked first, since ext4 journals a removal
    // even where there is nothing to remove, and ntfs-3g refuses it to all but root.
    if (::fgetxattr(nuevo, nombreAcl, nullptr, 0) < 0
        && (errno == ENODATA || errno == ENOTSUP || errno == ENOSYS))
        return true;
    return ::fremovexattr(nuevo, nombreAcl) == 0 || errno == ENODATA || errno == ENOTSUP
           || errno == ENOSYS;
}

// Gives fd the mode modo; true also where the file system keeps a mode of its own (exFAT,
// FAT give every file the same one and refuse to change it) that grants nothing beyond modo.
bool darModo(int fd, mode_t modo)
{
    if (::fchmod(fd, modo) == 0)
        return true;
    const int error = errno;
    struct stat actual;
    if (::fstat(fd, &actual) == 0 && (actual.st_mode & 07777 & ~modo) == 0)
        return true;
    errno = error;
    return false;
}

// As darModo, for a file this user has just made (a copy): where even its maker may not set
// a mode, the drive has none of its own (exFAT, FAT through FUSE, not mounted by this user)
// and the file keeps the drive's, as any new file there.
bool darModoNuevo(int fd, mode_t modo)
{
    return darModo(fd, modo) || errno == EPERM;
}

// Whether a change of owner failed only because this user may not make it.
bool cambioNoPermitido(int numeroError)
{
    return numeroError == EPERM || numeroError == EINVAL || numeroError == ENOSYS
           || numeroError == EOPNOTSUPP;
}

// The new file nuevo made like the old one (datos, viejo): its owner and group where this user
// may give them (its own otherwise, as install and mv leave it), its ACL and extended
// attributes, and its mode without setuid and setgid. false, errno set, when nuevo would end
// wider than the old file or a change fails for another reason than a missing right.
bool tomarAtributos(int nuevo, int viejo, const struct stat &datos)
{
    // What the new file got decides, not who makes it: in a setgid folder it got the folder's
    // group. The group alone where the owner cannot be given, for one of its members.
    struct stat actual;
    if (::fstat(nuevo, &actual) != 0)
        return false;
    if (actual.st_uid != datos.st_uid || actual.st_gid != datos.st_gid) {
        if (::fchown(nuevo, datos.st_uid, datos.st_gid) != 0) {
            if (!cambioNoPermitido(errno))
                return false;
            if (actual.st_gid != datos.st_gid && ::fchown(nuevo, uid_t(-1), datos.st_gid) != 0
                && !cambioNoPermitido(errno))
                return false;
        }
        if (::fstat(nuevo, &actual) != 0)
            return false;
    }
    if (!copiarAtributosExtendidos(viejo, nuevo))
        return false;
    mode_t modo = datos.st_mode & 0777;
    // A group the old file did not have gets no more than it had: what others had, where
    // that is less than the old group had; in an ACL, through the group's own entry, so that
    // the named entries keep theirs.
    if (actual.st_gid != datos.st_gid) {
        QByteArray acl;
        if (!leerAcl(nuevo, acl))
            return false;
        const qsizetype grupo = posicionPermiso(acl, etiquetaGrupo);
        const qsizetype otros = posicionPermiso(acl, etiquetaOtros);
        if (grupo >= 0 && otros >= 0) {
            acl[grupo] = char(permisoEn(acl, grupo) & permisoEn(acl, otros));
            acl[grupo + 1] = 0;
            if (::fsetxattr(nuevo, nombreAcl, acl.constData(), size_t(acl.size()), 0) != 0)
                return false;
        } else {
            modo &= ~mode_t(0070) | ((modo & 0007) << 3);
        }
    }
    // File systems without owners (exFAT, FAT) give every file the same mode and refuse to
    // change it: nothing is asked of them where the mode is already the old one.
    if (::fstat(nuevo, &actual) == 0 && (actual.st_mode & 07777) == modo)
        return true;
    return darModo(nuevo, modo);
}

// The space from desde to hasta of fd, taken before anything is written: zeros where the file
// system has no fallocate.
bool reservar(int fd, off_t desde, off_t hasta)
{
    if (hasta <= desde)
        return true;
    if (::fallocate(fd, 0, desde, hasta - desde) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        return false;
    static const char ceros[64 * 1024] = {};
    for (off_t posicion = desde; posicion < hasta;) {
        const ssize_t n = ::pwrite(fd, ceros, size_t(qMin<off_t>(sizeof ceros, hasta - posicion)),
                                   posicion);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        posicion += n;
    }
    return true;
}

// Makes writing over the first longitud bytes of fd take no new space, before anything is
// written: blocks shared with another file (a reflinked copy on XFS) get their own now, so a
// full disk fails here. A file system that copies every block it writes (Btrfs) cannot promise
// it, and nothing is rewritten there.
void asegurarSobrescritura(int fd, off_t longitud, const QString &ruta)
{
    if (sistemaFicherosDe(fd).copiaAlEscribir)
        throw ErrorExtraccion(
            QStringLiteral("Cannot write file %1: it can only be rewritten where it stands, and "
                           "on a copy-on-write file system a full disk would leave it half "
                           "rewritten; let this user create files in its folder")
                .arg(ruta));
    if (longitud > 0 && ::fallocate(fd, FALLOC_FL_UNSHARE_RANGE, 0, longitud) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
}

// Rewrites the file existente with the complete content of origen where it stands, for a
// file that cannot be replaced by rename. The whole space is taken first, so a full disk fails
// before the old content is touched; a kill during the copy itself cuts the file.
void reescribirEnSitio(int existente, int origen, const QString &ruta)
{
    struct stat viejo, nuevo;
    if (::fstat(existente, &viejo) != 0 || ::fstat(origen, &nuevo) != 0)
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    asegurarSobrescritura(existente, qMin(viejo.st_size, nuevo.st_size), ruta);
    if (!reservar(existente, viejo.st_size, nuevo.st_size)) {
        const int error = errno;
        // The zeros a failed reservation left past the old end go, or the failure says so.
        if (::ftruncate(existente, viejo.st_size) != 0)
            throw ErrorExtraccion(
                QStringLiteral("Cannot write file %1: %2; zeros were left after its old end (%3)")
                    .arg(ruta, QString::fromLocal8Bit(std::strerror(error)),
                         QString::fromLocal8Bit(std::strerror(errno))));
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, error));
    }
    if (!copiarDatos(origen, existente) || ::ftruncate(existente, nuevo.st_size) != 0)
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    // A document is no program: setuid and setgid go (the kernel drops them when another user
    // writes); a document that would keep running with a privilege fails. setgid without group
    // execution grants none.
    struct stat escrito;
    if (::fstat(existente, &escrito) != 0)
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    const bool privilegio = (escrito.st_mode & S_ISUID)
                            || ((escrito.st_mode & S_ISGID) && (escrito.st_mode & S_IXGRP));
    if ((escrito.st_mode & (S_ISUID | S_ISGID)) && ::fchmod(existente, escrito.st_mode & 0777) != 0
        && privilegio)
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
}

// The process's umask, read without changing it.
mode_t mascaraProceso()
{
    static const mode_t mascara = [] {
        QFile estado(QStringLiteral("/proc/self/status"));
        if (estado.open(QIODevice::ReadOnly)) {
            for (const QByteArray &linea : estado.readAll().split('\n')) {
                if (linea.startsWith("Umask:"))
                    return mode_t(linea.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mascara;
}

// The mode a copy of the file fd, of mode modo, is made with, as cp makes it: the umask
// applied, and the group given what the file's own group may do. The copy takes no ACL, so the
// ACL's mask, which stands in the group's place in modo, would become the group's permission.
mode_t modoDeCopia(int fd, mode_t modo)
{
    modo &= 0777;
    QByteArray acl;
    if (!leerAcl(fd, acl)) {
        modo &= ~mode_t(0070);  // unknown: the group gets nothing
    } else if (const qsizetype grupo = posicionPermiso(acl, etiquetaGrupo); grupo >= 0) {
        const qsizetype mascara = posicionPermiso(acl, etiquetaMascara);
        const int permiso = permisoEn(acl, grupo) & (mascara >= 0 ? permisoEn(acl, mascara) : 07);
        modo = (modo & ~mode_t(0070)) | mode_t(permiso << 3);
    }
    return modo & ~mascaraProceso();
}

// An unnamed file in the system's temporary folder, to hold a document whose target can only
// be rewritten in place.
int abrirTemporalSistema()
{
    const QByteArray carpeta = QFile::encodeName(QDir::tempPath());
    int fd = ::open(carpeta.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    QByteArray plantilla = carpeta + "/.tolvenir-XXXXXX";
    fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(plantilla.constData());
    return fd;
}

} // namespace

bool rutaRepresentable(QStringView ruta)
{
    return !ruta.contains(QChar(0)) && ruta.isValidUtf16();
}

ErrorExtraccion errorCopia(const QString &origen, const QString &destino, int numeroError)
{
    return ErrorExtraccion(QStringLiteral("Cannot copy file %1 to %2: %3")
                               .arg(origen, destino, QString::fromLocal8Bit(std::strerror(numeroError))));
}

QString mensajeNombreLargo(const QString &ruta)
{
    if (!rutaRepresentable(ruta))
        return {};
    QByteArray carpeta, nombre;
    partirRuta(QFile::encodeName(ruta), carpeta, nombre);
    // No file system takes fewer than 14.
    if (nombre.size() <= 14)
        return {};
    // A folder a dry run would make is asked through the nearest one that is there.
    long maximo = -1;
    while ((maximo = ::pathconf(carpeta.constData(), _PC_NAME_MAX)) <= 0 && errno == ENOENT
           && subirCarpeta(carpeta)) {
    }
    if (maximo <= 0 || nombre.size() <= maximo)
        return {};
    const qsizetype longitud = sistemaFicherosDe(carpeta).cuentaUtf16
                                   ? QFile::decodeName(nombre).size()
                                   : nombre.size();
    if (longitud <= maximo)
        return {};
    return QStringLiteral("Cannot create file %1: the name is longer than the %2 characters "
                          "the file system of its folder takes")
        .arg(ruta)
        .arg(maximo);
}

QString mensajeNoSeCrea(const QString &ruta, int numeroError)
{
    if (numeroError == ENAMETOOLONG)
        return mensajeNombreRechazado(ruta);
    return QStringLiteral("Cannot create file %1: %2").arg(ruta, causaNoSeCrea(numeroError));
}

QString mensajeRutaLarga(const QString &ruta)
{
    return QStringLiteral("Cannot create file %1: the path is longer than the %2 bytes the "
                          "system takes")
        .arg(ruta)
        .arg(PATH_MAX - 1);
}

QString mensajeNombreRechazado(const QString &ruta)
{
    if (QFile::encodeName(ruta).size() >= PATH_MAX)
        return mensajeRutaLarga(ruta);
    const QString largo = mensajeNombreLargo(ruta);
    if (!largo.isEmpty())
        return largo;
    return QStringLiteral("Cannot create file %1: the name is longer than the file system of its "
                          "folder takes")
        .arg(ruta);
}

QString mensajeNombreInvalido(const QString &ruta)
{
    if (!rutaRepresentable(ruta))
        return {};
    QByteArray carpeta, nombre;
    partirRuta(QFile::encodeName(ruta), carpeta, nombre);
    // The next run into the folder would take it for a leftover of a killed one.
    if (FicheroTemporal::esNombreOculto(nombre))
        return QStringLiteral("Cannot create file %1: the name is of the pattern of Tolvenir's "
                              "own temporary files (.tolvenir-<16 hexadecimal digits>.tmp), "
                              "which a later run removes")
            .arg(ruta);
    // Only a name with a character some drive refuses makes the file system worth asking.
    const QString texto = QFile::decodeName(nombre);
    const bool dudoso = std::any_of(texto.cbegin(), texto.cend(), [](QChar c) {
        return c.unicode() >= 0x7f || QStringView(u"*?\"<>|:\\").contains(c);
    });
    if (!dudoso)
        return {};
    const SistemaFicheros &sistema = sistemaFicherosDe(carpeta);
    const QString rechazado = caracterRechazado(sistema, texto);
    if (rechazado.isEmpty())
        return {};
    return QStringLiteral("Cannot create file %1: the %2 file system of its folder does not take "
                          "the character %3 in a name")
        .arg(ruta, QString::fromLatin1(sistema.nombre), rechazado);
}

QString enlaceAjeno(const QString &carpeta)
{
    if (carpeta.isEmpty() || !rutaRepresentable(carpeta))
        return {};
    const uid_t propio = ::geteuid();
    QByteArrayList quedan = QFile::encodeName(carpeta).split('/');
    QByteArray resuelta = carpeta.startsWith(QLatin1Char('/')) ? QByteArray() : QByteArrayLiteral(".");
    for (int enlaces = 0; !quedan.isEmpty();) {
        const QByteArray parte = quedan.takeFirst();
        if (parte.isEmpty() || parte == ".")
            continue;
        if (parte == "..") {
            resuelta.truncate(qMax<qsizetype>(0, resuelta.lastIndexOf('/')));
            continue;
        }
        const QByteArray siguiente = resuelta + '/' + parte;
        struct stat datos;
        // What is not there yet cannot lead anywhere.
        if (::lstat(siguiente.constData(), &datos) != 0)
            return {};
        if (!S_ISLNK(datos.st_mode)) {
            resuelta = siguiente;
            continue;
        }
        if (datos.st_uid != propio && datos.st_uid != 0) {
            const passwd *dueno = ::getpwuid(datos.st_uid);
            return QStringLiteral("%1 is a symbolic link of another user (%2), which is not followed")
                .arg(QFile::decodeName(siguiente),
                     dueno ? QString::fromLocal8Bit(dueno->pw_name) : QString::number(datos.st_uid));
        }
        // Past the kernel's own limit of links in one path nothing is reached (ELOOP).
        if (++enlaces > 40)
            return {};
        QByteArray destino(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(siguiente.constData(), destino.data(), size_t(destino.size()));
        if (n <= 0)
            return {};
        destino.truncate(n);
        if (destino.startsWith('/'))
            resuelta.clear();
        quedan = destino.split('/') + quedan;
    }
    return {};
}

void comprobarNombreRepresentable(const QString &texto)
{
    if (rutaRepresentable(texto))
        return;
    throw ErrorExtraccion(
        QStringLiteral("Invalid character in file name \"%1\"").arg(textoVisible(texto)));
}

class ServiciosFicherosSistema::CopiaEnMano : public CopiaPendiente::EnMano {
public:
    CarpetaVista carpeta;
    FicheroTemporal temporal;
    // Known once the document is complete.
    mode_t modo = 0;
    struct timespec modificado {};
};

struct ServiciosFicherosSistema::Destino {
    QByteArray ruta;
    CarpetaVista carpeta;
};

namespace {

// The pieces go into the copy in hand as they go into the document; a copy that cannot take
// them is dropped, and made from the file afterwards.
template <typename Copia>
TrozosEscritos conCopia(Copia &copia, const TrozosEscritos &trozos)
{
    if (!copia)
        return trozos;
    return [&copia, &trozos](const char *datos, qint64 longitud) {
        if (copia && !escribirTodo(copia->temporal.fd(), datos, longitud))
            copia.reset();
        if (trozos)
            trozos(datos, longitud);
    };
}

} // namespace

ServiciosFicherosSistema::ServiciosFicherosSistema() = default;
ServiciosFicherosSistema::ServiciosFicherosSistema(FicherosPropios propios)
    : propios_(std::move(propios))
{
}
ServiciosFicherosSistema::~ServiciosFicherosSistema() = default;

// The document's mode and time, for its copy in hand, once it is complete: fd is its file,
// about to be closed.
void ServiciosFicherosSistema::terminarCopia(std::unique_ptr<CopiaEnMano> &copia, int fd)
{
    if (!copia)
        return;
    struct stat datos;
    if (::fstat(fd, &datos) != 0) {
        copia.reset();
        return;
    }
    copia->modo = modoDeCopia(fd, datos.st_mode);
    copia->modificado = datos.st_mtim;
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
    // Not made through another user's link: what would go in it fails then with the reason.
    QByteArray carpeta, nombre;
    partirRuta(QFile::encodeName(ruta), carpeta, nombre);
    if (nombre.isEmpty())
        partirRuta(QByteArray(carpeta), carpeta, nombre);
    if (!enlaceAjenoEn(mirarCarpeta(carpeta)).isEmpty())
        return;
    ::mkdir(QFile::encodeName(ruta).constData(), 0777);
}

Objetivo ServiciosFicherosSistema::comprobarNoEsFicheroPropio(const QString &ruta) const
{
    Objetivo objetivo(ruta);
    if (!rutaRepresentable(ruta))
        return objetivo;
    const FicherosPropios::Visto visto = FicherosPropios::Visto::mirar(QFile::encodeName(ruta));
    propios_.comprobar(ruta, visto);
    objetivo.hayFichero = visto.existe && !S_ISDIR(visto.datos.st_mode);
    objetivo.nadaEnSitio = visto.nadaEnSitio;
    return objetivo;
}

bool ServiciosFicherosSistema::copiarSinReemplazar(const QString &origen, const QString &destino)
{
    return copiar(origen, destino, nullptr);
}

bool ServiciosFicherosSistema::colocarCopia(std::unique_ptr<CopiaPendiente::EnMano> enMano,
                                            const QString &origen, const QString &destino)
{
    // Only this class's escribirCopiando made it.
    return copiar(origen, destino, static_cast<CopiaEnMano *>(enMano.get()));
}

// Copies origen to destino; from enMano, the copy made while the document streamed, where
// there is one.
bool ServiciosFicherosSistema::copiar(const QString &origen, const QString &destino,
                                      CopiaEnMano *enMano)
{
    const auto fallo = [&](int numeroError) { return errorCopia(origen, destino, numeroError); };
    if (!rutaRepresentable(origen) || !rutaRepresentable(destino) || destino.isEmpty())
        throw fallo(EINVAL);
    const QByteArray rutaDestino = QFile::encodeName(destino);
    QByteArray carpeta, nombre;
    partirRuta(rutaDestino, carpeta, nombre);
    if (nombre.isEmpty())
        throw fallo(EISDIR);
    const QString invalido = mensajeNombreInvalido(destino);
    if (!invalido.isEmpty())
        throw ErrorExtraccion(invalido);
    const CarpetaVista vista = mirarCarpeta(carpeta);
    if (const QString ajeno = enlaceAjenoEn(vista); !ajeno.isEmpty())
        throw ErrorExtraccion(
            QStringLiteral("Cannot copy file %1 to %2: %3").arg(origen, destino, ajeno));
    if (enMano)
        return colocarEnMano(*enMano, rutaDestino, destino, fallo);
    struct stat datos;
    if (::lstat(rutaDestino.constData(), &datos) == 0)
        return false;

    const Descriptor entrada(::open(QFile::encodeName(origen).constData(), O_RDONLY | O_CLOEXEC));
    if (entrada.fd() < 0 || ::fstat(entrada.fd(), &datos) != 0)
        throw fallo(errno);
    if (!S_ISREG(datos.st_mode))
        throw fallo(EINVAL);
    // As a file copy of the system makes it: the source's mode as cp gives it (before any byte
    // goes in) and modification time, so that a document only its owner may read does not
    // become readable by all.
    const QString largo = mensajeNombreLargo(destino);
    if (!largo.isEmpty())
        throw ErrorExtraccion(largo);
    FicheroTemporal temporal;
    const struct timespec tiempos[2] = {{0, UTIME_OMIT}, datos.st_mtim};
    const mode_t modo = modoDeCopia(entrada.fd(), datos.st_mode);
    if (!temporal.abrir(vista, 0600, &temporales_))
        throw fallo(errno);
    limpiarRestosUnaVez(carpeta);
    if (!darModoNuevo(temporal.fd(), modo))
        throw fallo(errno);
    if (!copiarDatos(entrada.fd(), temporal.fd()))
        throw fallo(errno);
    // A file system without owners (exFAT, FAT through FUSE) lets only its mounter set a time.
    if (::futimens(temporal.fd(), tiempos) != 0 && errno != EPERM)
        throw fallo(errno);
    anotarEscrito(temporal.fd(), carpeta);
    if (!temporal.colocarSinReemplazar(rutaDestino, false)) {
        // Another run put a file there after it was looked for: as if it had been there.
        if (errno == EEXIST)
            return false;
        throw fallo(errno);
    }
    if (!temporal.cerrar())
        throw fallo(errno);
    return true;
}

// Gives the copy made while its document streamed the document's mode and time, as the copy
// from the file would have had them, and its name; the same outcomes as that copy.
bool ServiciosFicherosSistema::colocarEnMano(CopiaEnMano &copia, const QByteArray &rutaDestino,
                                             const QString &destino,
                                             const std::function<ErrorExtraccion(int)> &fallo)
{
    const QString largo = mensajeNombreLargo(destino);
    if (!largo.isEmpty())
        throw ErrorExtraccion(largo);
    const int fd = copia.temporal.fd();
    const struct timespec tiempos[2] = {{0, UTIME_OMIT}, copia.modificado};
    struct stat hecho;
    // What stood at destino comes first, as the copy from the file looks for it first.
    const auto fallar = [&](int numeroError) -> bool {
        if (::lstat(rutaDestino.constData(), &hecho) == 0)
            return false;
        throw fallo(numeroError);
    };
    if (!darModoNuevo(fd, copia.modo))
        return fallar(errno);
    if (::futimens(fd, tiempos) != 0 && errno != EPERM)
        return fallar(errno);
    anotarEscrito(fd, copia.carpeta.ruta);
    if (!copia.temporal.colocarSinReemplazar(rutaDestino, false)) {
        if (errno == EEXIST)
            return false;
        throw fallo(errno);
    }
    if (!copia.temporal.cerrar())
        throw fallo(errno);
    return true;
}

void ServiciosFicherosSistema::escribirDocumento(const FuenteTrozos &fuente,
                                                 const Objetivo &objetivo, bool reemplazarFichero,
                                                 const TrozosEscritos &trozos)
{
    escribirCopiando(fuente, objetivo, reemplazarFichero, trozos, QString());
}

// The document goes into a file beside its target (or in the run's folder on its drive), then
// takes the target's place; its copy, when one is to follow, is made the same way from the same
// pieces.
std::unique_ptr<CopiaPendiente::EnMano>
ServiciosFicherosSistema::escribirCopiando(const FuenteTrozos &fuente, const Objetivo &objetivo,
                                           bool reemplazarFichero, const TrozosEscritos &trozos,
                                           const QString &destinoCopia)
{
    const QString &ruta = objetivo.ruta;
    const Destino destino = comprobarDestino(ruta);
    // A file made to replace another is private until it has the old one's mode.
    FicheroTemporal temporal;
    if (!temporal.abrir(destino.carpeta, reemplazarFichero ? 0600 : 0666, &temporales_)) {
        const int error = errno;
        comprobarSinTemporal(ruta, error, reemplazarFichero);
        return escribirSinCarpeta(fuente, ruta, destino, error, trozos, destinoCopia);
    }
    limpiarRestosUnaVez(destino.carpeta.ruta);
    std::unique_ptr<CopiaEnMano> copia = empezarCopia(destinoCopia);
    volcar(fuente, temporal.fd(), ruta, conCopia(copia, trozos));
    anotarEscrito(temporal.fd(), destino.carpeta.ruta);
    colocarDocumento(temporal, destino.ruta, objetivo, reemplazarFichero, copia);
    if (temporal.fd() >= 0) {
        terminarCopia(copia, temporal.fd());
        if (!temporal.cerrar())
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    }
    return copia;
}

// The checks of a document's path before anything is made: a name to write, in a folder no
// other user's link leads to.
ServiciosFicherosSistema::Destino ServiciosFicherosSistema::comprobarDestino(const QString &ruta)
{
    comprobarNombreRepresentable(ruta);
    Destino destino;
    destino.ruta = QFile::encodeName(ruta);
    QByteArray carpeta, nombre;
    partirRuta(destino.ruta, carpeta, nombre);
    // The path names a folder: nothing can be written there.
    if (nombre.isEmpty() || nombre == "." || nombre == "..")
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, EISDIR));
    const QString largo = mensajeNombreLargo(ruta);
    if (!largo.isEmpty())
        throw ErrorExtraccion(largo);
    const QString invalido = mensajeNombreInvalido(ruta);
    if (!invalido.isEmpty())
        throw ErrorExtraccion(invalido);
    destino.carpeta = mirarCarpeta(carpeta);
    if (const QString ajeno = enlaceAjenoEn(destino.carpeta); !ajeno.isEmpty())
        throw ErrorExtraccion(QStringLiteral("Cannot create file %1: %2").arg(ruta, ajeno));
    return destino;
}

// The copy begun beside its target, made as the copy from the file makes it (private until it
// has the document's mode). Where it cannot be begun or written, none: the copy is then made
// from the file, and fails there with its reason.
std::unique_ptr<ServiciosFicherosSistema::CopiaEnMano>
ServiciosFicherosSistema::empezarCopia(const QString &destinoCopia)
{
    if (destinoCopia.isEmpty() || !rutaRepresentable(destinoCopia))
        return {};
    auto copia = std::make_unique<CopiaEnMano>();
    QByteArray carpeta, nombre;
    partirRuta(QFile::encodeName(destinoCopia), carpeta, nombre);
    copia->carpeta = mirarCarpeta(carpeta);
    if (nombre.isEmpty() || !enlaceAjenoEn(copia->carpeta).isEmpty()
        || !copia->temporal.abrir(copia->carpeta, 0600, &temporales_))
        return {};
    limpiarRestosUnaVez(carpeta);
    return copia;
}

// Puts the complete document in its place: replacing what stands there, or never.
void ServiciosFicherosSistema::colocarDocumento(FicheroTemporal &temporal, const QByteArray &destino,
                                                const Objetivo &objetivo, bool reemplazarFichero,
                                                std::unique_ptr<CopiaEnMano> &copia)
{
    const QString &ruta = objetivo.ruta;
    if (reemplazarFichero)
        return reemplazar(temporal, destino, ruta, copia);
    if (temporal.colocarSinReemplazar(destino, objetivo.nadaEnSitio))
        return;
    const int error = errno;
    struct stat datos;
    if (error == EEXIST && ::lstat(destino.constData(), &datos) == 0 && !S_ISDIR(datos.st_mode))
        throw ErrorFicheroExistente(QStringLiteral("File %1 exists").arg(ruta));
    throw ErrorExtraccion(mensajeNoSeCrea(ruta, error == EEXIST ? EISDIR : error));
}

// A folder that takes no new file (errorCarpeta), where the file that stands there may be
// written: the document is made whole elsewhere first, then written where the file stands.
std::unique_ptr<ServiciosFicherosSistema::CopiaEnMano>
ServiciosFicherosSistema::escribirSinCarpeta(const FuenteTrozos &fuente, const QString &ruta,
                                             const Destino &destino, int errorCarpeta,
                                             const TrozosEscritos &trozos,
                                             const QString &destinoCopia)
{
    Descriptor existente(abrirExistente(destino.ruta));
    struct stat datos;
    if (existente.fd() < 0 || ::fstat(existente.fd(), &datos) != 0)
        throw ErrorExtraccion(
            mensajeNoSeCrea(ruta, errno == ENOENT || errno == ELOOP ? errorCarpeta : errno));
    if (!S_ISREG(datos.st_mode))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, S_ISDIR(datos.st_mode) ? EISDIR : EEXIST));
    const Descriptor aparte(abrirTemporalSistema());
    if (aparte.fd() < 0)
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    std::unique_ptr<CopiaEnMano> copia = empezarCopia(destinoCopia);
    volcar(fuente, aparte.fd(), ruta, conCopia(copia, trozos));
    reescribirEnSitio(existente.fd(), aparte.fd(), ruta);
    anotarEscrito(existente.fd(), destino.carpeta.ruta);
    terminarCopia(copia, existente.fd());
    if (!existente.cerrar())
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    return copia;
}

// Puts the complete file temporal in the place of what stands at destino, as the old file
// was: by rename, whole, wherever the folder allows it; in place only where it does not.
void ServiciosFicherosSistema::reemplazar(FicheroTemporal &temporal, const QByteArray &destino,
                                          const QString &ruta, std::unique_ptr<CopiaEnMano> &copia)
{
    Descriptor existente(abrirExistente(destino));
    if (existente.fd() < 0) {
        const int error = errno;
        // Nothing there any more; or a symbolic link, which is replaced itself, never followed.
        // The new file then has the mode of any new file: on a drive without owners (exFAT
        // through FUSE, not mounted by this user) that is the drive's own, which it keeps.
        if ((error == ENOENT || error == ELOOP) && !darModoNuevo(temporal.fd(), 0666 & ~mascaraProceso()))
            throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
        if ((error == ENOENT && temporal.colocarSinReemplazar(destino, true))
            || (error == ELOOP && temporal.colocarReemplazando(destino)))
            return;
        // A file this user may not write is not replaced behind its back, and a folder cannot be.
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, errno));
    }
    struct stat datos;
    if (::fstat(existente.fd(), &datos) != 0)
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, errno));
    if (!S_ISREG(datos.st_mode))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, S_ISDIR(datos.st_mode) ? EISDIR : EEXIST));
    if (!tomarAtributos(temporal.fd(), existente.fd(), datos))
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    if (temporal.colocarReemplazando(destino))
        return;
    if (errno != EPERM && errno != EACCES)
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, errno));
    // A sticky folder's file of another owner: it can only be rewritten where it stands.
    reescribirEnSitio(existente.fd(), temporal.fd(), ruta);
    terminarCopia(copia, existente.fd());
    if (!existente.cerrar())
        throw ErrorExtraccion(mensajeNoSeEscribe(ruta, errno));
    temporal.cerrar();
}

// A kill leaves a hidden file on every file system: an unnamed one is given a hidden name for
// the instant of a replacing rename.
void ServiciosFicherosSistema::limpiarRestosUnaVez(const QByteArray &carpeta)
{
    if (carpetasLimpias_.contains(carpeta))
        return;
    carpetasLimpias_.insert(carpeta);
    FicheroTemporal::limpiarRestos(carpeta);
}

QString ServiciosFicherosSistema::enlaceAjenoEn(const CarpetaVista &carpeta)
{
    // A folder that is not there: what is made in it fails with that reason.
    if (!carpeta.existe)
        return {};
    const auto vista = carpetasSeguras_.constFind(carpeta.ruta);
    if (vista != carpetasSeguras_.constEnd() && vista->first == carpeta.unidad.dispositivo
        && vista->second == carpeta.nodo)
        return {};
    const QString ajeno = enlaceAjeno(QFile::decodeName(carpeta.ruta));
    if (ajeno.isEmpty())
        carpetasSeguras_.insert(carpeta.ruta, {carpeta.unidad.dispositivo, carpeta.nodo});
    return ajeno;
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
    temporales_.terminar();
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
