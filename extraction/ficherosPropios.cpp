#include "ficherosPropios.h"

#include "errorExtraccion.h"
#include "partirRuta.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The folder with its links, "." and ".." resolved; as given when it cannot be resolved.
QByteArray carpetaResuelta(const QByteArray &carpeta)
{
    char *resuelta = ::realpath(carpeta.constData(), nullptr);
    if (!resuelta)
        return carpeta;
    QByteArray resultado(resuelta);
    std::free(resuelta);
    return resultado;
}

bool igualesSinMayusculas(const QByteArray &a, const QByteArray &b)
{
    return QString::compare(QFile::decodeName(a), QFile::decodeName(b), Qt::CaseInsensitive) == 0;
}

// Whether the folder lists an entry of exactly that name.
bool listaNombre(const QByteArray &carpeta, const QByteArray &nombre)
{
    DIR *dir = ::opendir(carpeta.constData());
    if (!dir)
        return true;
    bool hallado = false;
    while (const dirent *entrada = ::readdir(dir))
        if (nombre == entrada->d_name) {
            hallado = true;
            break;
        }
    ::closedir(dir);
    return hallado;
}

} // namespace

FicherosPropios::FicherosPropios(const QStringList &rutas)
{
    for (const QString &ruta : rutas)
        anadir(ruta);
}

void FicherosPropios::anadir(const QString &ruta)
{
    Propio propio;
    propio.ruta = ruta;
    const QByteArray nativa = QFile::encodeName(ruta);
    struct stat datos;
    if (::stat(nativa.constData(), &datos) == 0) {
        propio.conIdentidad = true;
        propio.identidad = {datos.st_dev, datos.st_ino};
    }
    QByteArray carpeta;
    partirRuta(nativa, carpeta, propio.nombre);
    propio.nombreTexto = QFile::decodeName(propio.nombre);
    propio.carpeta = carpetaResuelta(carpeta);
    propios_.append(propio);
}

void FicherosPropios::anadir(int fd, const QString &ruta)
{
    struct stat datos;
    if (::fstat(fd, &datos) != 0)
        return;
    Propio propio;
    propio.ruta = ruta;
    propio.conIdentidad = true;
    propio.identidad = {datos.st_dev, datos.st_ino};
    QByteArray carpeta;
    partirRuta(QFile::encodeName(ruta), carpeta, propio.nombre);
    propio.nombreTexto = QFile::decodeName(propio.nombre);
    propio.carpeta = carpetaResuelta(carpeta);
    propios_.append(propio);
}

QString FicherosPropios::ficheroDe(int fd) const
{
    struct stat datos;
    if (::fstat(fd, &datos) != 0)
        return {};
    for (const Propio &propio : propios_)
        if (propio.conIdentidad && propio.identidad.dispositivo == datos.st_dev
            && propio.identidad.nodo == datos.st_ino)
            return propio.ruta;
    return {};
}

FicherosPropios::Visto FicherosPropios::Visto::mirar(const QByteArray &ruta)
{
    Visto visto;
    // One look where no link stands there: on exFAT through FUSE each is a scan of the folder.
    if (::lstat(ruta.constData(), &visto.datos) != 0) {
        visto.nadaEnSitio = errno == ENOENT;
        return visto;
    }
    visto.existe = !S_ISLNK(visto.datos.st_mode) || ::stat(ruta.constData(), &visto.datos) == 0;
    return visto;
}

QString FicherosPropios::ficheroAlcanzado(const QByteArray &ruta) const
{
    if (propios_.isEmpty())
        return {};
    return ficheroAlcanzado(ruta, Visto::mirar(ruta));
}

QString FicherosPropios::ficheroAlcanzado(const QByteArray &ruta, const Visto &visto) const
{
    if (propios_.isEmpty())
        return {};
    const bool existe = visto.existe;
    const struct stat &datos = visto.datos;
    if (existe) {
        for (const Propio &propio : propios_)
            if (propio.conIdentidad && propio.identidad.dispositivo == datos.st_dev
                && propio.identidad.nodo == datos.st_ino)
                return propio.ruta;
    }
    // By name, for what identity cannot tell: a file of ours that does not exist yet, and a
    // drive through FUSE (exFAT) that gives every spelling of a name an inode of its own.
    QByteArray carpeta, nombre;
    partirRuta(ruta, carpeta, nombre);
    QByteArray resuelta;
    const QString nombreTexto = QFile::decodeName(nombre);
    for (const Propio &propio : propios_) {
        // Letter case folds one unit to one unit: names of other lengths never match.
        if (propio.nombreTexto.size() != nombreTexto.size()
            || QString::compare(propio.nombreTexto, nombreTexto, Qt::CaseInsensitive) != 0)
            continue;
        if (resuelta.isEmpty())
            resuelta = carpetaResuelta(carpeta);
        if (propio.nombre == nombre && propio.carpeta == resuelta)
            return propio.ruta;
        // Another letter case reaches the file only where the folder ignores case: the name
        // is found, but the folder lists no entry of exactly that spelling.
        if (existe && igualesSinMayusculas(propio.carpeta, resuelta) && !listaNombre(carpeta, nombre))
            return propio.ruta;
    }
    return {};
}

void FicherosPropios::comprobar(const QString &ruta, const Visto &visto) const
{
    if (ficheroAlcanzado(QFile::encodeName(ruta), visto).isEmpty())
        return;
    throw ErrorExtraccion(QStringLiteral("Cannot create file %1: it is a file of Tolvenir itself "
                                         "(its settings, query, folder assignment list, program, "
                                         "manifest or log), which an extraction never writes")
                              .arg(ruta));
}
