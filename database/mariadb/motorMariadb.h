#pragma once

#include "motor.h"

#include <QString>
#include <memory>

// The MariaDB/MySQL engine, through libmariadb, on the server a MariaDB ODBC data source
// describes. usuario and contrasena come from the settings or the login dialog; where they
// are empty, the data source's own "USER"/"UID" and "PASSWORD"/"PWD" apply. The password
// is never part of an error text.
std::unique_ptr<ConexionMotor> abrirMotorMariadb(const QString &dsn, const QString &usuario,
                                                 const QString &contrasena);
