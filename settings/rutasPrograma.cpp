#include "rutasPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString &rutaEstablecida()
{
    static QString ruta;
    return ruta;
}

QString &carpetaAjustesFijada()
{
    static QString carpeta;
    return carpeta;
}

const QStringList &ejecutables()
{
    static const QStringList nombres{QStringLiteral("tolvenir"), QStringLiteral("tolvenir-tarea")};
    return nombres;
}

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
    if (::faccessat(AT_FDCWD, QFile::encodeName(ruta).constData(), W_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

// Installed by a package or `cmake --install`: the folder belongs to the system, not to the
// user, and whatever root leaves there would be every user's.
bool esCarpetaDelSistema(const QString &carpeta)
{
    QString ruta = QFileInfo(carpeta).canonicalFilePath();
    if (ruta.isEmpty())
        ruta = QDir::cleanPath(carpeta);
    for (const QLatin1String raiz : {QLatin1String("/usr"), QLatin1String("/opt")})
        if (ruta == raiz || ruta.startsWith(raiz + QLatin1Char('/')))
            return true;
    return false;
}

// A folder the user cannot write still serves when the three files are there for this user
// to rewrite in place.
bool ficherosEscribiblesEn(const QString &carpeta)
{
    for (const QString &fichero : {nombreFichero(rutaFicheroIniDe(rutaEjecutable())),
                                   QStringLiteral("sql.txt"), QStringLiteral("asignacion.txt")}) {
        const QString ruta = carpeta + fichero;
        if (!QFileInfo::exists(ruta) || sinPermisoDeEscritura(ruta))
            return false;
    }
    return true;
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

QString rutaEjecutable()
{
    if (!rutaEstablecida().isEmpty())
        return rutaEstablecida();
    return QCoreApplication::applicationFilePath();
}

void establecerRutaEjecutable(const QString &ruta)
{
    rutaEstablecida() = ruta;
}

QString carpetaEjecutable()
{
    const QString ruta = rutaEjecutable();
    return ruta.left(ruta.lastIndexOf(separadorRuta()) + 1);
}

QString carpetaAjustes()
{
    if (!carpetaAjustesFijada().isEmpty())
        return carpetaAjustesFijada();
    const QString carpeta = carpetaEjecutable();
    if (esCarpetaDelSistema(carpeta))
        return carpetaConfiguracion();
    if (!sinPermisoDeEscritura(carpeta) || ficherosEscribiblesEn(carpeta))
        return carpeta;
    return carpetaConfiguracion();
}

void fijarCarpetaAjustes(const QString &carpeta)
{
    carpetaAjustesFijada() = carpeta.isEmpty() || carpeta.endsWith(separadorRuta())
                                 ? carpeta
                                 : carpeta + separadorRuta();
}

void crearCarpetaAjustes()
{
    const QString carpeta = carpetaAjustes();
    if (carpeta == carpetaConfiguracion())
        QDir().mkpath(carpeta);
}

QString rutaFicheroIniDe(const QString &ruta)
{
    // The extension is the last component's part from its last "." on.
    const qsizetype inicioNombre = ruta.lastIndexOf(separadorRuta()) + 1;
    const qsizetype punto = ruta.lastIndexOf(QLatin1Char('.'));
    if (punto < inicioNombre)
        return ruta + QStringLiteral(".INI");
    return ruta.left(punto) + QStringLiteral(".INI");
}

QString rutaFicheroIni()
{
    return carpetaAjustes() + nombreFichero(rutaFicheroIniDe(rutaEjecutable()));
}

QString rutaTextoConsulta()
{
    return carpetaAjustes() + QStringLiteral("sql.txt");
}

QString rutaAsignacion()
{
    return carpetaAjustes() + QStringLiteral("asignacion.txt");
}

QStringList rutasFicherosPropios()
{
    const QString ajustes = carpetaAjustes();
    QStringList rutas{ajustes + nombreFichero(rutaFicheroIniDe(rutaEjecutable())),
                      ajustes + QStringLiteral("sql.txt"), ajustes + QStringLiteral("asignacion.txt")};
    QStringList carpetas{carpetaEjecutable()};
    if (QCoreApplication::instance()) {
        rutas << QCoreApplication::applicationFilePath();
        carpetas << QCoreApplication::applicationDirPath() + separadorRuta();
    }
    for (const QString &carpeta : carpetas)
        for (const QString &nombre : ejecutables())
            rutas << carpeta + nombre;
    return rutas;
}
