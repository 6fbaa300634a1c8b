/*
 * Keeps one database connection together with the list of queries open on it. conectar closes what
 * was open, records the new parameters, asks for a login where one is needed and gets an engine
 * from the opening function. Queries reach that engine through motor() and are listed by
 * registrarConsulta until olvidarConsulta drops them; cerrar relies on that list to close them
 * before the engine goes.
 */
#include "baseDatos.h"

#include "causaConexion.h"
#include "configuracionOdbc.h"
#include "consulta.h"
#include "motor.h"
#include "seleccionMotor.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    // The text travels as UTF-8, the encoding in which conectar reads what() back.
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

} // namespace

struct BaseDatos::Datos {
    QStringList params;
    QString aliasName;
    QString databaseName;
    bool loginPrompt = true;
    bool readOnly = false;

    AperturaMotorBd apertura;
    std::unique_ptr<ConexionMotor> motor;
    std::vector<Consulta *> consultas;  // open on this connection
};

BaseDatos::BaseDatos(AperturaMotorBd apertura) : d(std::make_unique<Datos>())
{
    // An empty function is replaced here by abrirMotor, so conectar can call apertura without
    // testing it.
    d->apertura = apertura ? std::move(apertura) : AperturaMotorBd(abrirMotor);
}

BaseDatos::~BaseDatos()
{
    cerrar();
}

void BaseDatos::conectar(const ParametrosConexion &parametros, const SolicitudLogin &solicitudLogin)
{
    cerrar();
    // Recorded before any check, so after a failed attempt the getters already show the new
    // parameters while abierta() is false.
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
    try {
        d->motor = d->apertura(d->aliasName, configuracion, usuario, contrasena);
    } catch (const std::exception &error) {
        // The configuration is examined only after a failure. With no cause found, the original
        // exception goes on with its own type; otherwise a runtime_error carries the engine's text
        // and the cause on a new line.
        const QString causa = causaFalloConexion(d->aliasName, configuracion);
        if (causa.isEmpty())
            throw;
        fallar(QString::fromUtf8(error.what()) + QLatin1Char('\n') + causa);
    }
}

void BaseDatos::cerrar()
{
    // Closing a query must take it off this list through olvidarConsulta, or the loop would not
    // end. Reading back() afresh each time avoids iterators that such a removal would invalidate.
    // The engine is released last, so it still exists while the queries close.
    while (!d->consultas.empty())
        d->consultas.back()->cerrar();
    d->motor.reset();
}

bool BaseDatos::abierta() const
{
    return d->motor != nullptr;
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

QString BaseDatos::avisoSoloLectura() const
{
    return d->motor ? d->motor->avisoSoloLectura() : QString();
}

ConexionMotor &BaseDatos::motor()
{
    if (!d->motor)
        fallar(QStringLiteral("bd: Database not open"));
    return *d->motor;
}

void BaseDatos::registrarConsulta(Consulta *consulta)
{
    d->consultas.push_back(consulta);
}

void BaseDatos::olvidarConsulta(Consulta *consulta)
{
    auto &lista = d->consultas;
    // Removes every entry equal to the pointer and does nothing when it is not listed.
    lista.erase(std::remove(lista.begin(), lista.end(), consulta), lista.end());
}

int BaseDatos::numeroConsultas() const
{
    return int(d->consultas.size());
}

void BaseDatos::cancelarConsulta() noexcept
{
    // With no engine open there is nothing to cancel, and the call has no effect.
    if (d->motor)
        d->motor->cancelar();
}
