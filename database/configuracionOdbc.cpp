#include "configuracionOdbc.h"

#include "sonameElf.h"

#include <QByteArray>
#include <QFileInfo>
#include <odbcinst.h>

namespace {

QString leerEntrada(const QString &seccion, const char *clave, const char *fichero)
{
    if (seccion.isEmpty())
        return {};
    const QByteArray nombre = seccion.toUtf8();
    QByteArray valor(4096, '\0');
    const int n = SQLGetPrivateProfileString(nombre.constData(), clave, "", valor.data(),
                                             int(valor.size()), fichero);
    if (n <= 0)
        return {};
    return QString::fromUtf8(valor.constData(), qstrnlen(valor.constData(), size_t(valor.size())));
}

// By a library's name, not the section's: a section may be called anything.
ClaseControlador clasificarNombre(const QString &nombre)
{
    const QString fichero = QFileInfo(nombre).fileName().toLower();
    if (fichero.startsWith(QLatin1String("libsqlite3odbc")))
        return ClaseControlador::sqlite;
    if (fichero.startsWith(QLatin1String("libsqliteodbc")))
        return ClaseControlador::sqlite2;
    if (fichero.startsWith(QLatin1String("psqlodbc")))
        return ClaseControlador::postgresql;
    // MariaDB's driver, and MySQL's (libmyodbc8w.so …): both servers speak one protocol.
    if (fichero.startsWith(QLatin1String("libmaodbc")) || fichero.startsWith(QLatin1String("libmyodbc")))
        return ClaseControlador::mariadb;
    return ClaseControlador::desconocido;
}

// By the name the library gives itself (its SONAME), which a copy under another file name
// keeps; then by the file a link (libpgodbc.so -> psqlodbcw.so) leads to, then by its own.
ClaseControlador clasificar(const QString &biblioteca)
{
    const QString real = QFileInfo(biblioteca).canonicalFilePath();
    for (const QString &nombre : {sonameElf(real), real, biblioteca}) {
        const ClaseControlador clase = clasificarNombre(nombre);
        if (clase != ClaseControlador::desconocido)
            return clase;
    }
    return ClaseControlador::desconocido;
}

} // namespace

ConfiguracionDsn leerConfiguracionDsn(const QString &dsn)
{
    ConfiguracionDsn c;
    c.controlador = leerEntrada(dsn, "Driver", "ODBC.INI");
    c.existe = !c.controlador.isEmpty();
    if (!c.existe)
        return c;
    if (c.controlador.contains(QLatin1Char('/')))
        c.biblioteca = c.controlador;
    else
        c.biblioteca = leerEntrada(c.controlador, "Driver", "ODBCINST.INI");
    c.clase = clasificar(c.biblioteca);
    c.usuario = primeraEntradaDsn(dsn, {"Username", "UID", "User"});
    return c;
}

QString leerEntradaDsn(const QString &dsn, const char *clave)
{
    return leerEntrada(dsn, clave, "ODBC.INI");
}

QString primeraEntradaDsn(const QString &dsn, std::initializer_list<const char *> claves)
{
    for (const char *clave : claves) {
        QString valor = leerEntradaDsn(dsn, clave);
        if (!valor.isEmpty())
            return valor;
    }
    return {};
}

bool esBaseDatosFichero(ClaseControlador clase)
{
    return clase == ClaseControlador::sqlite || clase == ClaseControlador::sqlite2;
}
