#include "serviciosFicherosSimulados.h"

#include "errorExtraccion.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The same folder is asked for with and without its trailing separator.
QString sinSeparadorFinal(QString ruta)
{
    while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/')))
        ruta.chop(1);
    return ruta;
}

QString carpetaDe(const QString &ruta)
{
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    if (barra < 0)
        return QStringLiteral(".");
    return barra == 0 ? QStringLiteral("/") : ruta.left(barra);
}

QString nombreDe(const QString &ruta)
{
    return ruta.mid(ruta.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool ServiciosFicherosSimulados::haraCarpeta(const QString &ruta) const
{
    return carpetas_.contains(sinSeparadorFinal(ruta));
}

bool ServiciosFicherosSimulados::existeCarpeta(const QString &ruta) const
{
    return !ruta.isEmpty() && (haraCarpeta(ruta) || sistema_.existeCarpeta(ruta));
}

bool ServiciosFicherosSimulados::existeFichero(const QString &ruta) const
{
    return ficheros_.contains(ruta) || sistema_.existeFichero(ruta);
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
        && !ficheros_.contains(carpeta) && puedeCrearEn(carpetaDe(carpeta)))
        carpetas_.insert(carpeta);
}

bool ServiciosFicherosSimulados::copiarSinReemplazar(const QString &origen, const QString &destino)
{
    // The reasons the real copy would give.
    const auto fallo = [&](int numeroError) { return errorCopia(origen, destino, numeroError); };
    if (!rutaRepresentable(origen) || !rutaRepresentable(destino) || destino.isEmpty())
        throw fallo(EINVAL);
    if (nombreDe(destino).isEmpty())
        throw fallo(EISDIR);
    // Nothing may stand at destino, not even a dangling link.
    if (ficheros_.contains(destino) || haraCarpeta(destino)
        || QFileInfo(destino).isSymLink() || QFileInfo::exists(destino))
        return false;
    if (!existeFichero(origen))
        throw fallo(existeCarpeta(origen) ? EINVAL : ENOENT);
    const QString carpeta = carpetaDe(destino);
    if (!puedeCrearEn(carpeta))
        throw fallo(existeCarpeta(carpeta) ? EACCES : ENOENT);
    const QString largo = mensajeNombreLargo(destino);
    if (!largo.isEmpty())
        throw ErrorExtraccion(largo);
    ficheros_.insert(destino);
    return true;
}

void ServiciosFicherosSimulados::comprobarNoEsFicheroPropio(const QString &ruta) const
{
    sistema_.comprobarNoEsFicheroPropio(ruta);
}

void ServiciosFicherosSimulados::escribirDocumento(const FuenteTrozos &, const QString &ruta,
                                                   bool reemplazar, const TrozosEscritos &)
{
    comprobarNombreRepresentable(ruta);
    const QString nombre = nombreDe(ruta);
    const QString carpeta = carpetaDe(ruta);
    const QString noSeCrea = QStringLiteral("Cannot create file %1").arg(ruta);
    // A link to no file (leading nowhere, or to a folder) is never followed: without replacing,
    // the run finds something there; replacing, the link itself is replaced.
    const bool enlace = !existeFichero(ruta) && QFileInfo(ruta).isSymLink();
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")
        || (existeCarpeta(ruta) && !enlace))
        throw ErrorExtraccion(noSeCrea);
    const QString largo = mensajeNombreLargo(ruta);
    if (!largo.isEmpty())
        throw ErrorExtraccion(largo);
    if (existeFichero(ruta)) {
        if (!reemplazar)
            throw ErrorFicheroExistente(QStringLiteral("File %1 exists").arg(ruta));
        if (!ficheros_.contains(ruta)) {
            // A link is replaced itself, where the folder takes a new entry; a file this user
            // may not write is not replaced.
            const bool puede = QFileInfo(ruta).isSymLink()
                                   ? puedeCrearEn(carpeta)
                                   : ::access(QFile::encodeName(ruta).constData(), W_OK) == 0;
            if (!puede)
                throw ErrorExtraccion(noSeCrea);
        }
    } else if (!puedeCrearEn(carpeta)) {
        throw ErrorExtraccion(noSeCrea);
    } else if (enlace && !reemplazar) {
        throw ErrorFicheroExistente(QStringLiteral("File %1 exists").arg(ruta));
    }
    ficheros_.insert(ruta);
}
