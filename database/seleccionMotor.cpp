#include "seleccionMotor.h"

#include "mariadb/motorMariadb.h"
#include "odbc/motorOdbc.h"
#include "postgres/motorPostgres.h"
#include "sqlite/motorSqlite.h"

#include <stdexcept>

namespace {

[[noreturn]] void fallarSqlite(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// The SQLite ODBC driver's options: only the file can be honoured. Extensions are never
// loaded, and a journal mode would be a change to the file (WAL converts it), so a data
// source that asks for either is refused rather than read as if it did not; the others
// (timeouts, sync modes, type mapping) do not apply to a file opened read-only.
std::unique_ptr<ConexionMotor> abrirSqlite(const QString &dsn)
{
    if (!leerEntradaDsn(dsn, "LoadExt").trimmed().isEmpty())
        fallarSqlite(QStringLiteral("El origen de datos %1 pide cargar extensiones de SQLite (LoadExt), que "
                                    "este programa nunca carga; quite esa opción del origen de datos.")
                         .arg(dsn));
    if (!leerEntradaDsn(dsn, "JournalMode").trimmed().isEmpty())
        fallarSqlite(QStringLiteral("El origen de datos %1 pide un modo de diario de SQLite (JournalMode), que "
                                    "cambiaría el fichero de la base de datos; este programa solo la lee: "
                                    "quite esa opción del origen de datos.")
                         .arg(dsn));
    const QString fichero = leerEntradaDsn(dsn, "Database").trimmed();
    if (fichero.isEmpty())
        fallarSqlite(QStringLiteral("El origen de datos %1 no indica el fichero de la base de datos SQLite "
                                    "(Database); añádalo al origen de datos.")
                         .arg(dsn));
    return abrirMotorSqlite(fichero);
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
    // Only a driver of no family known by its library is connected before its server is
    // known: connecting runs whatever the data source asks of the driver on connecting.
    ServidorConMotor servidor = ServidorConMotor::ninguno;
    if (auto motor = abrirMotorOdbc(dsn, usuario, contrasena, configuracion.clase, &servidor))
        return motor;
    if (servidor == ServidorConMotor::postgresql)
        return abrirMotorPostgres(dsn, usuario, contrasena);
    if (servidor == ServidorConMotor::mariadb)
        return abrirMotorMariadb(dsn, usuario, contrasena);
    return abrirSqlite(dsn);
}
