#pragma once

#include "configuracionOdbc.h"

#include <QString>

// What the ODBC configuration tells about a data source that could not be opened, in
// Spanish, with the files read and what to do: the driver manager's own text names neither
// the data source nor the files. Empty when the configuration shows nothing wrong.
QString causaFalloConexion(const QString &dsn, const ConfiguracionDsn &configuracion);
