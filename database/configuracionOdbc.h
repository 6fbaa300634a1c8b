#pragma once

#include <QString>

// What the ODBC configuration (odbc.ini, odbcinst.ini) says about a data source.

enum class ClaseControlador { desconocido, sqlite, postgresql };

struct ConfiguracionDsn {
    bool existe = false;      // the data source names a driver
    QString controlador;      // its "Driver" entry: a driver's name or a library path
    QString biblioteca;       // the driver library, when known
    ClaseControlador clase = ClaseControlador::desconocido;
    QString usuario;          // its own user name ("Username", "UID" or "User"), if any
};

ConfiguracionDsn leerConfiguracionDsn(const QString &dsn);

// A driver that keeps the whole database in a local file asks for no login.
bool esBaseDatosFichero(ClaseControlador clase);
