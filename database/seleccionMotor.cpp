#include "seleccionMotor.h"

#include "odbc/motorOdbc.h"
#include "postgres/motorPostgres.h"
#include "sqlite/motorSqlite.h"

namespace {

bool odbcForzado()
{
    return qEnvironmentVariable("TOLVENIR_MOTOR").compare(QLatin1String("odbc"), Qt::CaseInsensitive)
           == 0;
}

} // namespace

std::unique_ptr<ConexionMotor> abrirMotor(const QString &dsn, const ConfiguracionDsn &configuracion,
                                          const QString &usuario, const QString &contrasena)
{
    if (!odbcForzado()) {
        switch (configuracion.clase) {
        case ClaseControlador::sqlite:
            return abrirMotorSqlite(leerEntradaDsn(dsn, "Database"));
        case ClaseControlador::postgresql:
            return abrirMotorPostgres(dsn, usuario, contrasena);
        case ClaseControlador::sqlite2:
        case ClaseControlador::desconocido:
            break;
        }
    }
    return abrirMotorOdbc(dsn, usuario, contrasena, configuracion.clase);
}
