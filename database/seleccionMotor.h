#pragma once

#include "configuracionOdbc.h"
#include "motor.h"

#include <QString>
#include <memory>

// Which engine a data source gets: the one of the server it reaches. A PostgreSQL server
// always goes through libpq, a MariaDB or MySQL server through libmariadb and an SQLite 3
// file through SQLite's own library, whatever the driver library is called: the data
// source's definition decides where it can (the driver library's SONAME, which a renamed
// copy keeps, links followed), before any connection; else what a driver of no known family
// reports once connected (its DBMS name).
// Only servers with no engine of their own (and SQLite 2 files) go through ODBC. An option
// of the data source that the server's own engine cannot honour is refused with a Spanish
// message; it never falls back to the driver.
std::unique_ptr<ConexionMotor> abrirMotor(const QString &dsn, const ConfiguracionDsn &configuracion,
                                          const QString &usuario, const QString &contrasena);
