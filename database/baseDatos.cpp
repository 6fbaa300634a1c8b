#include "baseDatos.h"

#include "baseDatosInterna.h"
#include "cadenaConexion.h"
#include "configuracionOdbc.h"
#include "consulta.h"

#include <stdexcept>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// Shorter passwords turn up inside ordinary words; hiding those would garble the message
// while hiding next to nothing.
constexpr qsizetype longitudMinimaOculta = 4;

} // namespace

void BaseDatos::Datos::prepararEjecucion()
{
    if (transaccionManual)
        conexion->deshacer();
    if (!ordenSoloLectura.isEmpty())
        conexion->ejecutar(ordenSoloLectura);
}

void BaseDatos::Datos::deshacerSinErrores() noexcept
{
    if (!conexion || !transaccionManual)
        return;
    try {
        conexion->deshacer();
    } catch (...) {
    }
}

void BaseDatos::Datos::abrirConexion(const QString &dsn, const QString &usuario,
                                     const QString &contrasena, ClaseControlador clase)
{
    auto nueva = std::make_unique<ConexionOdbc>();
    // Most drivers ignore it; the guards below are what holds.
    nueva->intentarAtributo(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY);
    QString orden;
    bool manual = false;
    try {
        if (const auto cadena = cadenaConexion(dsn, usuario, contrasena, clase))
            nueva->conectarCadena(*cadena);
        else
            nueva->conectar(dsn, usuario, contrasena);

        const QString dbms = nueva->infoTexto(SQL_DBMS_NAME);
        if (dbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
            // The SQLite driver only streams a result in autocommit mode (it reads the
            // whole result first inside a transaction), so the engine itself refuses writes.
            // It runs one statement per execution: a query cannot switch this off and
            // write at once, and it is set again before every query.
            orden = QStringLiteral("PRAGMA query_only = 1");
            nueva->ejecutar(orden);
        } else {
            if (dbms.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
                // Committed before autocommit goes off, so the rollbacks below keep it.
                // Repeatable read lets a re-executed query see the rows it saw before.
                nueva->ejecutar(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION "
                                               "READ ONLY, ISOLATION LEVEL REPEATABLE READ"));
            }
            if (nueva->infoEnteroCorto(SQL_TXN_CAPABLE) != SQL_TC_NONE) {
                nueva->fijarAtributo(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
                manual = true;
            }
        }
        cualquierOrden = (nueva->infoEntero(SQL_GETDATA_EXTENSIONS) & SQL_GD_ANY_ORDER) != 0;
        sentenciasActivas = nueva->infoEnteroCorto(SQL_MAX_CONCURRENT_ACTIVITIES);
    } catch (const ErrorOdbc &error) {
        nueva.reset();
        if (contrasena.size() >= longitudMinimaOculta)
            throw error.sinSecreto(contrasena);
        throw;
    }
    conexion = std::move(nueva);
    transaccionManual = manual;
    ordenSoloLectura = orden;
}

BaseDatos::BaseDatos() : d(std::make_unique<Datos>()) {}

BaseDatos::~BaseDatos()
{
    cerrar();
}

void BaseDatos::conectar(const ParametrosConexion &parametros, const SolicitudLogin &solicitudLogin)
{
    cerrar();
    d->params = QStringList{QStringLiteral("PASSWORD=") + parametros.contrasena,
                            QStringLiteral("USER NAME=") + parametros.usuario,
                            QStringLiteral("ODBC DSN=") + parametros.odbc,
                            QStringLiteral("BLOB SIZE=") + parametros.blobSize};
    d->aliasName = parametros.odbc;
    d->databaseName = parametros.nombreBd;
    if (!parametros.usuario.isEmpty())
        d->loginPrompt = false;
    d->readOnly = true;

    if (d->databaseName.isEmpty())
        fallar(QStringLiteral("bd: Database name missing"));

    QString usuario = parametros.usuario;
    QString contrasena = parametros.contrasena;
    const ConfiguracionDsn configuracion = leerConfiguracionDsn(d->aliasName);
    // ODBC cannot say whether a data source wants a login: a local file database never
    // does, and a data source that is not configured fails on its own without a dialog.
    if (d->loginPrompt && configuracion.existe && !esBaseDatosFichero(configuracion.clase)) {
        std::optional<DatosLogin> login;
        if (solicitudLogin)
            login = solicitudLogin(d->databaseName, configuracion.usuario);
        if (!login)
            fallar(QStringLiteral("Cannot connect to database '%1'").arg(d->databaseName));
        usuario = login->usuario;
        contrasena = login->contrasena;
    }
    d->abrirConexion(d->aliasName, usuario, contrasena, configuracion.clase);
}

void BaseDatos::cerrar()
{
    while (!d->consultas.empty())
        d->consultas.back()->cerrar();
    d->deshacerSinErrores();
    d->conexion.reset();
    d->transaccionManual = false;
    d->ordenSoloLectura.clear();
}

bool BaseDatos::abierta() const
{
    return d->conexion && d->conexion->conectada();
}

QStringList BaseDatos::params() const
{
    return d->params;
}

QString BaseDatos::aliasName() const
{
    return d->aliasName;
}

QString BaseDatos::databaseName() const
{
    return d->databaseName;
}

bool BaseDatos::loginPrompt() const
{
    return d->loginPrompt;
}

bool BaseDatos::readOnly() const
{
    return d->readOnly;
}

ConexionOdbc &BaseDatos::conexion()
{
    if (!abierta())
        fallar(QStringLiteral("bd: Database not open"));
    return *d->conexion;
}
