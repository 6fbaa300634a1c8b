#include "configuracionOdbc.h"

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

ClaseControlador clasificar(const QString &controlador, const QString &biblioteca)
{
    const QString fichero = QFileInfo(biblioteca).fileName().toLower();
    const QString nombre = controlador.toLower();
    auto contiene = [&](const char *texto) {
        return fichero.contains(QLatin1String(texto)) || nombre.contains(QLatin1String(texto));
    };
    if (contiene("sqlite"))
        return ClaseControlador::sqlite;
    if (contiene("psqlodbc") || contiene("postgres"))
        return ClaseControlador::postgresql;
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
    c.clase = clasificar(c.controlador, c.biblioteca);
    for (const char *clave : {"Username", "UID", "User"}) {
        c.usuario = leerEntrada(dsn, clave, "ODBC.INI");
        if (!c.usuario.isEmpty())
            break;
    }
    return c;
}

bool esBaseDatosFichero(ClaseControlador clase)
{
    return clase == ClaseControlador::sqlite;
}
