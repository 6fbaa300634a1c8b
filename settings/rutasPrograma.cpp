#include "rutasPrograma.h"

#include <QCoreApplication>

namespace {
QString &rutaEstablecida()
{
    static QString ruta;
    return ruta;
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
    return rutaFicheroIniDe(rutaEjecutable());
}
