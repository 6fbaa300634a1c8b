#pragma once

#include "motor.h"

#include <QString>
#include <memory>

// The PostgreSQL engine, through libpq, on the server a psqlODBC data source describes.
// usuario and contrasena come from the settings or the login dialog; where they are empty,
// the data source's own "Username"/"Password" apply. The password is never part of an
// error text.
std::unique_ptr<ConexionMotor> abrirMotorPostgres(const QString &dsn, const QString &usuario,
                                                  const QString &contrasena);
