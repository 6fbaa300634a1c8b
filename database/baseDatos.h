#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The values of the five boxes of the connection page, exactly as typed.
struct ParametrosConexion {
    QString usuario;
    QString contrasena;
    QString odbc;
    QString nombreBd;
    QString blobSize;
};

struct DatosLogin {
    QString usuario;
    QString contrasena;
};

// Asks for a user name and password ("Database Login"); nullopt when cancelled.
using SolicitudLogin =
    std::function<std::optional<DatosLogin>(const QString &nombreBd, const QString &usuarioInicial)>;

class Consulta;
class ConexionMotor;
struct ConfiguracionDsn;

// Opens the engine of a data source (seleccionMotor.h); empty for the one its server needs.
using AperturaMotorBd = std::function<std::unique_ptr<ConexionMotor>(
    const QString &dsn, const ConfiguracionDsn &configuracion, const QString &usuario,
    const QString &contrasena)>;

// The database connection "bd": always read-only, rolled back before it closes.
class BaseDatos {
public:
    explicit BaseDatos(AperturaMotorBd apertura = {});
    ~BaseDatos();
    BaseDatos(const BaseDatos &) = delete;
    BaseDatos &operator=(const BaseDatos &) = delete;

    // Closes (which closes every query open on it), rebuilds the four parameter lines and
    // opens read-only. Throws std::runtime_error with the driver's text, "bd: Database name
    // missing" or "Cannot connect to database '<nombre>'".
    //
    // While loginPrompt() is true, solicitudLogin is asked for the user name and password,
    // starting from the data source's own configured user name, unless the data source is
    // a file database (SQLite) or is not configured at all. An empty solicitudLogin counts
    // as "Cancel".
    void conectar(const ParametrosConexion &parametros, const SolicitudLogin &solicitudLogin);
    void cerrar();

    bool abierta() const;
    QStringList params() const;  // "PASSWORD=…", "USER NAME=…", "ODBC DSN=…", "BLOB SIZE=…"
    QString aliasName() const;
    QString databaseName() const;
    bool loginPrompt() const;
    bool readOnly() const;

    // Asks the server to stop the query running now; thread-safe (Consulta::abrir's wait).
    void cancelarConsulta() noexcept;

    // What the read-only guard cannot stop on this connection; empty when nothing.
    QString avisoSoloLectura() const;

    // For the queries opened on it.
    ConexionMotor &motor();  // throws when closed
    void registrarConsulta(Consulta *consulta);
    void olvidarConsulta(Consulta *consulta);
    bool hayConsultas() const { return numeroConsultas() > 0; }
    int numeroConsultas() const;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};
