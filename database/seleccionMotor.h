#pragma once

#include "configuracionOdbc.h"
#include "motor.h"

#include <QString>
#include <memory>

// Which engine a data source gets: SQLite 3 files through SQLite's own library, PostgreSQL
// servers through libpq, every other driver (and the SQLite 2 driver) through ODBC. The
// environment variable TOLVENIR_MOTOR=odbc sends every data source through ODBC.
std::unique_ptr<ConexionMotor> abrirMotor(const QString &dsn, const ConfiguracionDsn &configuracion,
                                          const QString &usuario, const QString &contrasena);
