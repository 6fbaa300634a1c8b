#pragma once

#include <QString>
#include <initializer_list>

// What the ODBC configuration (odbc.ini, odbcinst.ini, as the driver manager finds them,
// ODBCINI and ODBCSYSINI included) says about a data source.

// Known by the driver library the definition resolves to.
enum class ClaseControlador { desconocido, sqlite, sqlite2, postgresql, mariadb };

struct ConfiguracionDsn {
    bool existe = false;      // the data source names a driver
    QString controlador;      // its "Driver" entry: a driver's name or a library path
    QString biblioteca;       // the driver library, when known
    ClaseControlador clase = ClaseControlador::desconocido;
    QString usuario;          // its own user name ("Username", "UID" or "User"), if any
};

ConfiguracionDsn leerConfiguracionDsn(const QString &dsn);

// One entry of the data source's section in odbc.ini; empty when it has none.
QString leerEntradaDsn(const QString &dsn, const char *clave);

// The first of claves that the data source sets.
QString primeraEntradaDsn(const QString &dsn, std::initializer_list<const char *> claves);

// A driver that keeps the whole database in a local file asks for no login.
bool esBaseDatosFichero(ClaseControlador clase);
