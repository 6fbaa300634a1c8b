#include "seleccionMotor.h"

#include "mariadb/motorMariadb.h"
#include "odbc/motorOdbc.h"
#include "postgres/motorPostgres.h"
#include "sqlite/motorSqlite.h"

#include <stdexcept>

namespace {

// The SQLite ODBC driver's options: only the file can be honoured. Extensions are never
// loaded; the others (timeouts, journal and sync modes, type mapping) do not apply to a file
// opened read-only.
std::unique_ptr<ConexionMotor> abrirSqlite(const QString &dsn)
{
    if (!leerEntradaDsn(dsn, "LoadExt").trimmed().isEmpty())
        throw std::runtime_error(
            QStringLiteral("El origen de datos %1 pide cargar extensiones de SQLite (LoadExt), que "
                           "este programa nunca carga; quite esa opción del origen de datos.")
                .arg(dsn)
                .toUtf8()
                .toStdString());
    return abrirMotorSqlite(leerEntradaDsn(dsn, "Database"));
}

} // namespace

std::unique_ptr<ConexionMotor> abrirMotor(const QString &dsn, const ConfiguracionDsn &configuracion,
                                          const QString &usuario, const QString &contrasena)
{
    switch (configuracion.clase) {
    case ClaseControlador::sqlite:
        return abrirSqlite(dsn);
    case ClaseControlador::postgresql:
        return abrirMotorPostgres(dsn, usuario, contrasena);
    case ClaseControlador::mariadb:
        return abrirMotorMariadb(dsn, usuario, contrasena);
    case ClaseControlador::sqlite2:
    case ClaseControlador::desconocido:
        break;
    }
    ServidorConMotor servidor = ServidorConMotor::ninguno;
    if (auto motor = abrirMotorOdbc(dsn, usuario, contrasena, configuracion.clase, &servidor))
        return motor;
    if (servidor == ServidorConMotor::postgresql)
        return abrirMotorPostgres(dsn, usuario, contrasena);
    if (servidor == ServidorConMotor::mariadb)
        return abrirMotorMariadb(dsn, usuario, contrasena);
    return abrirSqlite(dsn);
}
