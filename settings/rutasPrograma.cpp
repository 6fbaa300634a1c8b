/*
 * Decides which folder holds the settings file, sql.txt and asignacion.txt, and builds their
 * paths. A folder fixed by the caller comes first, then the executable's own, unless it belongs to
 * the system or refuses this user's writes, and last the user's configuration folder. Nothing is
 * cached: each request looks at the disk again, so the answer can change with permissions while
 * the program runs. Folder strings keep their trailing separator, because file names are simply
 * appended to them.
 */
#include "rutasPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

const QStringList &ejecutables()
{
    static const QStringList nombres{QStringLiteral("tolvenir"), QStringLiteral("tolvenir-tarea")};
    return nombres;
}

// Without a separator lastIndexOf gives -1, so the text is taken from 0 and comes back whole.
QString nombreFichero(const QString &ruta)
{
    return ruta.mid(ruta.lastIndexOf(separadorRuta()) + 1);
}

QString carpetaConfiguracion()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/tolvenir/");
}

// Only a path that refuses this user every change counts; one that is missing does not.
bool sinPermisoDeEscritura(const QString &ruta)
{
    // AT_EACCESS tests the effective user, the one that opening a file would use, rather than the
    // real one.
    if (::faccessat(AT_FDCWD, QFile::encodeName(ruta).constData(), W_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

// Installed by a package or `cmake --install`: the folder belongs to the system, not to the
// user, and whatever root leaves there would be every user's.
bool esCarpetaDelSistema(const QString &carpeta)
{
    // Links are resolved first, so a link in a home folder that leads into /opt counts as the
    // system's. A path that does not exist can only be tidied as text.
    QString ruta = QFileInfo(carpeta).canonicalFilePath();
    if (ruta.isEmpty())
        ruta = QDir::cleanPath(carpeta);
    for (const QLatin1String raiz : {QLatin1String("/usr"), QLatin1String("/opt")})
        if (ruta == raiz || ruta.startsWith(raiz + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

QChar separadorRuta()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString rutaFicheroIniDe(const QString &ruta)
{
    // The extension is the last component's part from its last "." on.
    const qsizetype inicioNombre = ruta.lastIndexOf(separadorRuta()) + 1;
    // A dot before the last component is no extension: "/a.b/prog" gives "/a.b/prog.INI", while
    // "/a/prog.exe" gives "/a/prog.INI". With no dot at all punto is -1 and the suffix is appended
    // as well.
    const qsizetype punto = ruta.lastIndexOf(QLatin1Char('.'));
    if (punto < inicioNombre)
        return ruta + QStringLiteral(".INI");
    return ruta.left(punto) + QStringLiteral(".INI");
}

RutasPrograma::RutasPrograma(QString rutaEjecutable, QString carpetaFijada)
    : rutaEjecutable_(std::move(rutaEjecutable)), carpetaFijada_(std::move(carpetaFijada))
{
}

RutasPrograma RutasPrograma::desdeEjecutable(const QString &rutaEjecutable,
                                             const QString &carpetaFijada)
{
    QString carpeta;
    if (!carpetaFijada.isEmpty()) {
        // An absolute path keeps the settings in place if the working directory changes later. The
        // root already ends in a separator, hence the check; an empty carpeta means that no folder
        // was fixed.
        carpeta = QDir(carpetaFijada).absolutePath();
        if (!carpeta.endsWith(separadorRuta()))
            carpeta += separadorRuta();
    }
    return RutasPrograma(rutaEjecutable, carpeta);
}

QString RutasPrograma::carpetaEjecutable() const
{
    return rutaEjecutable_.left(rutaEjecutable_.lastIndexOf(separadorRuta()) + 1);
}

QString RutasPrograma::nombreFicheroIni() const
{
    return nombreFichero(rutaFicheroIniDe(rutaEjecutable_));
}

// A folder the user cannot write still serves when the three files are there for this user
// to rewrite in place.
bool RutasPrograma::ficherosEscribiblesEn(const QString &carpeta) const
{
    for (const QString &fichero :
         {nombreFicheroIni(), QStringLiteral("sql.txt"), QStringLiteral("asignacion.txt")}) {
        const QString ruta = carpeta + fichero;
        // A missing file rules the folder out, since it would have to be created where the user
        // cannot write.
        if (!QFileInfo::exists(ruta) || sinPermisoDeEscritura(ruta))
            return false;
    }
    return true;
}

QString RutasPrograma::carpetaAjustes() const
{
    if (!carpetaFijada_.isEmpty())
        return carpetaFijada_;
    const QString carpeta = carpetaEjecutable();
    // Has to come before the permission test: root can write to these folders and would otherwise
    // leave its settings there.
    if (esCarpetaDelSistema(carpeta))
        return carpetaConfiguracion();
    if (!sinPermisoDeEscritura(carpeta) || ficherosEscribiblesEn(carpeta))
        return carpeta;
    return carpetaConfiguracion();
}

QString RutasPrograma::carpetaDestinoPorDefecto() const
{
    // Settings in the configuration folder are the sign that the executable's folder is not the
    // user's to fill. Only then do documents go to the user's documents folder, or to the home
    // folder when that one is missing or lies in a system folder.
    if (carpetaAjustes() != carpetaConfiguracion())
        return carpetaEjecutable();
    QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir() || esCarpetaDelSistema(carpeta))
        carpeta = QDir::homePath();
    return carpeta.endsWith(separadorRuta()) ? carpeta : carpeta + separadorRuta();
}

void RutasPrograma::crearCarpetaAjustes() const
{
    const QString carpeta = carpetaAjustes();
    // Only the configuration folder is created here; a fixed folder elsewhere is expected to
    // exist.
    if (carpeta == carpetaConfiguracion())
        QDir().mkpath(carpeta);
}

QString RutasPrograma::rutaFicheroIni() const
{
    return carpetaAjustes() + nombreFicheroIni();
}

QString RutasPrograma::rutaTextoConsulta() const
{
    return carpetaAjustes() + QStringLiteral("sql.txt");
}

QString RutasPrograma::rutaAsignacion() const
{
    return carpetaAjustes() + QStringLiteral("asignacion.txt");
}

QStringList RutasPrograma::rutasFicherosPropios() const
{
    // Asked once, so that the three paths are sure to share one folder.
    const QString ajustes = carpetaAjustes();
    QStringList rutas{ajustes + nombreFicheroIni(), ajustes + QStringLiteral("sql.txt"),
                      ajustes + QStringLiteral("asignacion.txt")};
    QStringList carpetas{carpetaEjecutable()};
    // tolvenir-tarea's paths are the window's: the running program is one of them too.
    if (QCoreApplication::instance()) {
        // Both calls need an application object, hence the check above. When the running program
        // sits in the executable's folder the list holds some paths twice.
        rutas << QCoreApplication::applicationFilePath();
        carpetas << QCoreApplication::applicationDirPath() + separadorRuta();
    }
    for (const QString &carpeta : carpetas)
        for (const QString &nombre : ejecutables())
            rutas << carpeta + nombre;
    return rutas;
}
