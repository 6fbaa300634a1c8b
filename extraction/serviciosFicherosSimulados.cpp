#include "serviciosFicherosSimulados.h"

#include "errorExtraccion.h"
#include "partirRuta.h"
#include "sistemaFicheros.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The same folder is asked for with and without its trailing separator.
QString sinSeparadorFinal(QString ruta)
{
    while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/')))
        ruta.chop(1);
    return ruta;
}

// The system takes no longer path: the run's file, copy or folder fails where it is put.
bool rutaDemasiadoLarga(const QString &ruta)
{
    return QFile::encodeName(ruta).size() >= PATH_MAX;
}

// Whether the folder finds an entry under another letter case of its name: set when some
// entry (or only soloNombre) has another spelling the folder lists no entry for; nullopt when
// no entry has letters to try. Only ASCII letters are swapped: every drive that ignores case
// folds those.
std::optional<bool> otraGrafiaEncontrada(const QByteArray &carpeta, const QByteArray &soloNombre = {})
{
    DIR *lista = ::opendir(carpeta.constData());
    if (!lista)
        return std::nullopt;
    QSet<QByteArray> nombres;
    while (const dirent *entrada = ::readdir(lista))
        nombres.insert(QByteArray(entrada->d_name));
    std::optional<bool> encontrada;
    for (const QByteArray &nombre : std::as_const(nombres)) {
        if (nombre == "." || nombre == ".." || (!soloNombre.isEmpty() && nombre != soloNombre))
            continue;
        QByteArray grafia = nombre;
        for (char &c : grafia)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                c ^= 0x20;
        if (grafia == nombre || nombres.contains(grafia))
            continue;
        struct stat datos;
        encontrada = ::fstatat(::dirfd(lista), grafia.constData(), &datos, AT_SYMLINK_NOFOLLOW) == 0;
        break;
    }
    ::closedir(lista);
    return encontrada;
}

// Whether a folder that is there takes names that differ only in letter case as one name.
// Asked through its entries; without one that has letters, through its own name in its parent
// on the same drive; where neither tells (an empty drive), FAT and exFAT ignore case.
bool carpetaIgnoraMayusculas(const QByteArray &carpeta)
{
    if (const std::optional<bool> respuesta = otraGrafiaEncontrada(carpeta))
        return *respuesta;
    char *resuelta = ::realpath(carpeta.constData(), nullptr);
    const QByteArray real(resuelta ? resuelta : "");
    std::free(resuelta);
    QByteArray padre, nombre;
    partirRuta(real, padre, nombre);
    struct stat datos, datosPadre;
    if (real.startsWith('/') && real.size() > 1) {
        if (::stat(real.constData(), &datos) == 0 && ::stat(padre.constData(), &datosPadre) == 0
            && datos.st_dev == datosPadre.st_dev)
            if (const auto respuesta = otraGrafiaEncontrada(padre, nombre))
                return *respuesta;
    }
    return sistemaFicherosDe(carpeta).ignoraMayusculas;
}

// In a sticky folder only the entry's owner, the folder's owner or root may rename over an
// entry: a link there of another user is not replaced.
bool enlaceAjenoEnPegajosa(const QString &ruta, const QString &carpeta)
{
    struct stat datosCarpeta, datos;
    const uid_t propio = ::geteuid();
    return propio != 0 && ::stat(QFile::encodeName(carpeta).constData(), &datosCarpeta) == 0
           && (datosCarpeta.st_mode & S_ISVTX) && datosCarpeta.st_uid != propio
           && ::lstat(QFile::encodeName(ruta).constData(), &datos) == 0 && datos.st_uid != propio;
}

} // namespace

// Asked of the nearest folder that is there: one the run would make lies on its drive.
bool ServiciosFicherosSimulados::ignoraMayusculas(QString carpeta) const
{
    while (!sistema_.existeCarpeta(carpeta) && carpeta.contains(QLatin1Char('/'))
           && carpeta != QLatin1String("/"))
        carpeta = carpetaDeRuta(carpeta);
    const auto hallada = ignoraMayusculas_.constFind(carpeta);
    if (hallada != ignoraMayusculas_.constEnd())
        return *hallada;
    const bool ignora = carpetaIgnoraMayusculas(QFile::encodeName(carpeta));
    ignoraMayusculas_.insert(carpeta, ignora);
    return ignora;
}

// What the run would have made is known by this key: where the drive ignores letter case,
// every spelling of a path is one (A.PDF then a.pdf is one file there).
QString ServiciosFicherosSimulados::clave(const QString &ruta) const
{
    const QString limpia = sinSeparadorFinal(ruta);
    return ignoraMayusculas(carpetaDeRuta(limpia)) ? limpia.toCaseFolded() : limpia;
}

bool ServiciosFicherosSimulados::haraCarpeta(const QString &ruta) const
{
    return !carpetas_.isEmpty() && carpetas_.contains(clave(ruta));
}

bool ServiciosFicherosSimulados::haraFichero(const QString &ruta) const
{
    return !ficheros_.isEmpty() && ficheros_.contains(clave(ruta));
}

bool ServiciosFicherosSimulados::existeCarpeta(const QString &ruta) const
{
    return !ruta.isEmpty() && (haraCarpeta(ruta) || sistema_.existeCarpeta(ruta));
}

bool ServiciosFicherosSimulados::existeFichero(const QString &ruta) const
{
    return haraFichero(ruta) || sistema_.existeFichero(ruta);
}

// A new entry could be made in carpeta: it is there (or would be) and this user may write in it.
bool ServiciosFicherosSimulados::puedeCrearEn(const QString &carpeta) const
{
    if (haraCarpeta(carpeta))
        return true;
    return sistema_.existeCarpeta(carpeta)
           && ::access(QFile::encodeName(carpeta).constData(), W_OK | X_OK) == 0;
}

void ServiciosFicherosSimulados::crearCarpeta(const QString &ruta)
{
    if (ruta.isEmpty() || !rutaRepresentable(ruta) || existeCarpeta(ruta))
        return;
    const QString carpeta = sinSeparadorFinal(ruta);
    // A link that leads nowhere is no file to the questions, but no folder can be made there.
    if (!sistema_.existeFichero(carpeta) && !QFileInfo(carpeta).isSymLink()
        && !haraFichero(carpeta) && puedeCrearEn(carpetaDeRuta(carpeta))
        && enlaceAjenoEn(carpetaDeRuta(carpeta)).isEmpty() && !rutaDemasiadoLarga(carpeta)
        && caracterRechazado(sistemaFicherosDe(QFile::encodeName(carpetaDeRuta(carpeta))),
                             nombreDeRuta(carpeta))
               .isEmpty())
        carpetas_.insert(clave(carpeta));
}

bool ServiciosFicherosSimulados::copiarSinReemplazar(const QString &origen, const QString &destino)
{
    // The reasons the real copy would give.
    const auto fallo = [&](int numeroError) { return errorCopia(origen, destino, numeroError); };
    if (!rutaRepresentable(origen) || !rutaRepresentable(destino) || destino.isEmpty())
        throw fallo(EINVAL);
    if (nombreDeRuta(destino).isEmpty())
        throw fallo(EISDIR);
    const QString invalido = mensajeNombreInvalido(destino);
    if (!invalido.isEmpty())
        throw ErrorExtraccion(invalido);
    if (const QString ajeno = enlaceAjenoEn(carpetaDeRuta(destino)); !ajeno.isEmpty())
        throw ErrorExtraccion(
            QStringLiteral("Cannot copy file %1 to %2: %3").arg(origen, destino, ajeno));
    // Nothing may stand at destino, not even a dangling link.
    if (haraFichero(destino) || haraCarpeta(destino)
        || QFileInfo(destino).isSymLink() || QFileInfo::exists(destino))
        return false;
    if (!existeFichero(origen))
        throw fallo(existeCarpeta(origen) ? EINVAL : ENOENT);
    const QString carpeta = carpetaDeRuta(destino);
    if (!puedeCrearEn(carpeta))
        throw fallo(existeCarpeta(carpeta) ? EACCES : ENOENT);
    const QString largo = mensajeNombreLargo(destino);
    if (!largo.isEmpty())
        throw ErrorExtraccion(largo);
    if (rutaDemasiadoLarga(destino))
        throw fallo(ENAMETOOLONG);
    ficheros_.insert(clave(destino));
    return true;
}

Objetivo ServiciosFicherosSimulados::comprobarNoEsFicheroPropio(const QString &ruta) const
{
    Objetivo objetivo = sistema_.comprobarNoEsFicheroPropio(ruta);
    if (haraFichero(ruta)) {
        objetivo.hayFichero = true;
        objetivo.nadaEnSitio = false;
    }
    return objetivo;
}

void ServiciosFicherosSimulados::escribirDocumento(const FuenteTrozos &, const Objetivo &objetivo,
                                                   bool reemplazar, const TrozosEscritos &)
{
    const QString &ruta = objetivo.ruta;
    comprobarNombreRepresentable(ruta);
    const QString nombre = nombreDeRuta(ruta);
    const QString carpeta = carpetaDeRuta(ruta);
    // A link to no file (leading nowhere, or to a folder) is never followed: without replacing,
    // the run finds something there; replacing, the link itself is replaced.
    const bool enlace = !existeFichero(ruta) && QFileInfo(ruta).isSymLink();
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")
        || (existeCarpeta(ruta) && !enlace))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, EISDIR));
    for (const QString &mensaje : {mensajeNombreLargo(ruta), mensajeNombreInvalido(ruta)})
        if (!mensaje.isEmpty())
            throw ErrorExtraccion(mensaje);
    if (const QString ajeno = enlaceAjenoEn(carpeta); !ajeno.isEmpty())
        throw ErrorExtraccion(QStringLiteral("Cannot create file %1: %2").arg(ruta, ajeno));
    if (existeFichero(ruta)) {
        if (!reemplazar)
            throw ErrorFicheroExistente(QStringLiteral("File %1 exists").arg(ruta));
        if (!haraFichero(ruta)) {
            // A link is replaced itself, where the folder takes a new entry; a file this user
            // may not write is not replaced.
            const bool puede = QFileInfo(ruta).isSymLink()
                                   ? puedeCrearEn(carpeta)
                                   : ::access(QFile::encodeName(ruta).constData(), W_OK) == 0;
            if (!puede)
                throw ErrorExtraccion(mensajeNoSeCrea(ruta, EACCES));
        }
    } else if (!puedeCrearEn(carpeta)) {
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, errorSinCarpeta(carpeta)));
    } else if (enlace && !reemplazar) {
        throw ErrorFicheroExistente(QStringLiteral("File %1 exists").arg(ruta));
    }
    // A sticky folder lets no one but the entry's owner, its own owner or root rename over an
    // entry (and the kernel may not even follow another user's link there).
    if (reemplazar && !haraFichero(ruta) && QFileInfo(ruta).isSymLink()
        && enlaceAjenoEnPegajosa(ruta, carpeta))
        throw ErrorExtraccion(mensajeNoSeCrea(ruta, EACCES));
    if (rutaDemasiadoLarga(ruta))
        throw ErrorExtraccion(mensajeNombreRechazado(ruta));
    ficheros_.insert(clave(ruta));
}

// Why no file can be made in carpeta, as the system would say it: a folder this user may not
// write, a file where a folder of the path should be, or no folder at all.
int ServiciosFicherosSimulados::errorSinCarpeta(QString carpeta) const
{
    if (existeCarpeta(carpeta))
        return EACCES;
    for (; !carpeta.isEmpty() && carpeta != QLatin1String("/") && carpeta != QLatin1String(".");
         carpeta = carpetaDeRuta(carpeta)) {
        if (existeFichero(carpeta))
            return ENOTDIR;
        if (existeCarpeta(carpeta))
            break;
    }
    return ENOENT;
}

// Asked once for each folder: the dry run looks at the drive as it is now.
QString ServiciosFicherosSimulados::enlaceAjenoEn(const QString &carpeta) const
{
    const auto visto = enlacesAjenos_.constFind(carpeta);
    if (visto != enlacesAjenos_.constEnd())
        return *visto;
    const QString ajeno = enlaceAjeno(carpeta);
    enlacesAjenos_.insert(carpeta, ajeno);
    return ajeno;
}
