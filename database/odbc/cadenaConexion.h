#pragma once

#include "configuracionOdbc.h"

#include <QString>
#include <optional>

// The connection string for a data source, or nullopt when the values must travel apart
// (SQLConnect), because the driver would not read them safely out of a string.
//
// Neither the SQLite nor the PostgreSQL driver reads braces around DSN= or UID= (they keep
// the braces as part of the name); psqlODBC does read PWD={...} with "}}" for "}". So a
// string is only built when the data source and user names hold nothing a parser could
// split on, and the password always goes in braces. The string also asks each driver to
// hand rows over as they are fetched instead of reading the whole result first.
std::optional<QString> cadenaConexion(const QString &dsn, const QString &usuario,
                                      const QString &contrasena, ClaseControlador clase);

// "{" + valor + "}", with every "}" inside doubled.
QString entreLlaves(const QString &valor);

// True when valor can stand unquoted as an attribute value: no ";", "{", "}" and no
// leading or trailing blank.
bool esValorLlano(const QString &valor);
