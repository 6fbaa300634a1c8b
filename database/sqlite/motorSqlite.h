#pragma once

#include "motor.h"

#include <QString>
#include <memory>

// The SQLite engine, through SQLite's own library, on the database file a data source names.
// Opens it read-only; a missing file fails and is never created.
std::unique_ptr<ConexionMotor> abrirMotorSqlite(const QString &fichero);
