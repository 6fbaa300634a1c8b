#include "ejecucionTarea.h"

#include "ajustes.h"
#include "almacenContrasena.h"
#include "baseDatos.h"
#include "configuracionOdbc.h"
#include "consulta.h"
#include "extraccionTodos.h"
#include "registrosConsulta.h"
#include "ficheroPorLineas.h"
#include "lineaSalida.h"
#include "listaAsignacion.h"
#include "manifiestoTarea.h"
#include "paradaTarea.h"
#include "progresoTarea.h"
#include "resumenTarea.h"
#include "serviciosFicheros.h"
#include "serviciosFicherosSimulados.h"
#include "textoConsulta.h"
#include "textoFichero.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

class ErrorTarea : public std::runtime_error {
public:
    explicit ErrorTarea(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
};

QStringList leerAsignacion(const RutasPrograma &rutas)
{
    const QString ruta = rutas.rutaAsignacion();
    if (!QFileInfo::exists(ruta))
        return {};
    return lineasDeLista(leerFicheroCompleto(ruta));
}

ParametrosConexion parametrosDe(const Ajustes &ajustes)
{
    return {ajustes.usuario, ajustes.contrasena, ajustes.odbc, ajustes.nombreBd, ajustes.blobSize};
}

// Without a window nobody can answer the login dialog: the data source's own user name and
// password (its entry in odbc.ini) are used, with the password of the settings if there is one.
SolicitudLogin sinDialogoLogin(const QString &contrasena)
{
    return [contrasena](const QString &, const QString &usuarioFuente) {
        return std::optional<DatosLogin>(DatosLogin{usuarioFuente, contrasena});
    };
}

// A password kept only in the store is missing when the store cannot be reached (cron, ssh):
// said before the connection's own error, which would not tell why. Only where a password
// was wanted: not for a data source that is missing, has no registered driver, is a file
// database or keeps its own password.
void avisarSinAlmacen(const Ajustes &ajustes, std::FILE *errores)
{
    if (!ajustes.contrasena.isEmpty())
        return;
    const ConfiguracionDsn configuracion = leerConfiguracionDsn(ajustes.odbc);
    if (!configuracion.existe || configuracion.biblioteca.isEmpty()
        || esBaseDatosFichero(configuracion.clase)
        || !primeraEntradaDsn(ajustes.odbc, {"Password", "PWD"}).isEmpty())
        return;
    const QString motivo = motivoAlmacenNoDisponible();
    if (!motivo.isEmpty())
        escribirLinea(errores, QStringLiteral("Aviso: No se pudo leer la contraseña del almacén "
                                              "seguro: %1; guárdela en el fichero de ajustes o en el "
                                              "origen de datos.")
                                   .arg(motivo));
}

// Follows the run for its summary and its manifest, and ends it between two records once
// Ctrl+C or TERM asked for that.
class ObservadorTarea : public ObservadorExtraccion {
public:
    ObservadorTarea(ResumenTarea &resumen, ManifiestoTarea *manifiesto, ProgresoTarea &progreso,
                    SalidaLineas &salida, std::FILE *errores)
        : resumen_(resumen), manifiesto_(manifiesto), progreso_(progreso), salida_(salida),
          errores_(errores)
    {
    }
    void trozoDocumento(const char *datos, qint64 longitud) override
    {
        if (manifiesto_)
            manifiesto_->trozo(datos, longitud);
    }
    void registroProcesado(const RegistroProcesado &registro) override
    {
        resumen_.anotar(registro);
        // The log line of a failed copy is the window's, without a reason: the reason goes here.
        if (!registro.errorCopia.isEmpty()) {
            progreso_.borrar();
            salida_.vaciar();
            escribirLinea(errores_, QStringLiteral("Error al copiar: ") + registro.errorCopia);
        }
        if (manifiesto_)
            manifiesto_->registro(registro);
    }
    bool detener() override { return senalParada() != 0; }

private:
    ResumenTarea &resumen_;
    ManifiestoTarea *manifiesto_;
    ProgresoTarea &progreso_;
    SalidaLineas &salida_;
    std::FILE *errores_;
};

class ConsultaCancelada final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// While a read waits on the server (the query, a later row, a document), a first Ctrl+C or
// TERM cancels it there. The signal handler only notes the signal and wakes a thread that
// watches for it for the whole run; that thread sends the cancel, and again now and then,
// since one that arrives between two of the engine's statements is lost. A read that does
// not wait on the server is not stopped: the run still ends after the document in hand.
class ParadaEnServidor {
public:
    explicit ParadaEnServidor(BaseDatos &bd) : vigia([this, &bd] { vigilar(bd); }) {}
    ~ParadaEnServidor()
    {
        fin = true;
        vigia.join();
    }
    ParadaEnServidor(const ParadaEnServidor &) = delete;
    ParadaEnServidor &operator=(const ParadaEnServidor &) = delete;

    void esperar(const std::function<void()> &trabajo)
    {
        marcarEsperaEnServidor(true);
        try {
            trabajo();
        } catch (...) {
            marcarEsperaEnServidor(false);
            if (senalParada() != 0)
                throw ConsultaCancelada("La consulta se ha cancelado en el servidor (Ctrl+C o TERM).");
            throw;
        }
        marcarEsperaEnServidor(false);
    }

private:
    void vigilar(BaseDatos &bd)
    {
        using namespace std::chrono_literals;
        auto plazo = 20ms;
        while (!fin) {
            if (esperarCancelacionPedida(plazo)) {
                bd.cancelarConsulta();
                cancelacionEnviada();
                plazo = 250ms;
            } else {
                plazo = 20ms;
            }
        }
    }

    std::atomic<bool> fin = false;
    std::thread vigia;
};

// The folder of the window's program and its settings file are there.
void comprobarCarpetaPrograma(const RutasPrograma &rutas)
{
    const QString carpeta = QFileInfo(rutas.rutaEjecutable()).path();
    if (!QFileInfo(carpeta).isDir())
        throw ErrorTarea(QStringLiteral("La carpeta %1 no existe.").arg(carpeta));
    const QString ini = rutas.rutaFicheroIni();
    if (!QFileInfo::exists(ini))
        throw ErrorTarea(QStringLiteral("No existe el fichero de ajustes %1.").arg(ini));
}

// The log and the manifest are this run's before anything is read or written: the lock of
// each is held before it is emptied, and neither may be a file of the program.
struct FicherosDeLaTarea {
    FicherosDeLaTarea(const ArgumentosTarea &argumentos, const RutasPrograma &rutas)
        : propios(rutas.rutasFicherosPropios())
    {
        if (!argumentos.ficheroLog.isEmpty()) {
            log = std::make_unique<FicheroPorLineas>(argumentos.ficheroLog, FicheroPorLineas::Apertura::anadir,
                                                     QStringLiteral("el fichero de log"), propios);
            propios.anadir(log->fd(), argumentos.ficheroLog);
        }
        if (!argumentos.manifiesto.isEmpty()) {
            manifiesto = std::make_unique<ManifiestoTarea>(argumentos.manifiesto, propios,
                                                           [] { return senalParada() != 0; });
            propios.anadir(manifiesto->fd(), argumentos.manifiesto);
        }
    }

    FicherosPropios propios;
    std::unique_ptr<FicheroPorLineas> log;
    std::unique_ptr<ManifiestoTarea> manifiesto;
};

QString leerTextoSql(const RutasPrograma &rutas)
{
    const std::optional<QString> texto = cargarTextoConsulta(rutas);
    if (!texto)
        throw ErrorTarea(QStringLiteral("No existe el fichero %1 con la consulta SQL.")
                             .arg(rutas.rutaTextoConsulta()));
    // The engine would run the text up to the NUL and silently drop the rest.
    if (texto->contains(QChar(0)))
        throw ErrorTarea(QStringLiteral("El fichero %1 contiene un carácter nulo (byte 0): no "
                                        "es el texto de una consulta.")
                             .arg(rutas.rutaTextoConsulta()));
    return *texto;
}

void conectar(BaseDatos &bd, const Ajustes &ajustes, std::FILE *errores)
{
    try {
        bd.conectar(parametrosDe(ajustes), sinDialogoLogin(ajustes.contrasena));
    } catch (const std::exception &) {
        avisarSinAlmacen(ajustes, errores);
        throw;
    }
    if (const QString aviso = bd.avisoSoloLectura(); !aviso.isEmpty())
        escribirLinea(errores, QStringLiteral("Aviso: ") + aviso);
}

void abrirConsulta(Consulta &consulta, BaseDatos &bd, ParadaEnServidor &parada, const QString &textoSql)
{
    consulta.establecerEspera([&parada](const std::function<void()> &trabajo) { parada.esperar(trabajo); });
    // No grid to fill: the result is read once, record by record.
    consulta.disableControls();
    instalarParadaTarea();
    consulta.abrir(bd, textoSql);
}

// One run, step by step: what it writes on standard output and error, its summary and its
// exit status.
class EjecucionTarea {
public:
    EjecucionTarea(const ArgumentosTarea &argumentos, std::FILE *salida, std::FILE *errores)
        : argumentos_(argumentos), simular_(argumentos.accion == ArgumentosTarea::Accion::simular),
          errores_(errores), progreso_(errores), lineas_(salida, [] { return senalParada() != 0; })
    {
        // The summary's time is the whole run's, the connection and the query included.
        reloj_.start();
    }

    void ejecutar(const RutasPrograma &rutas, const AperturaMotorBd &apertura)
    {
        comprobarCarpetaPrograma(rutas);
        FicherosDeLaTarea ficheros(argumentos_, rutas);
        const Ajustes ajustes = cargarAjustes(rutas);
        const QString textoSql = leerTextoSql(rutas);
        const QStringList asignacion = leerAsignacion(rutas);
        BaseDatos bd(apertura);
        conectar(bd, ajustes, errores_);
        ParadaEnServidor parada(bd);
        Consulta consulta;
        abrirConsulta(consulta, bd, parada, textoSql);
        extraer(consulta, opcionesDeAjustes(ajustes), asignacion, ficheros);
    }

    // The log or the manifest is a file of the program or another run's: nothing was read.
    int rechazar(const ErrorFicheroNoDisponible &error)
    {
        lineas_.vaciar();
        escribirLinea(errores_, QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        return 2;
    }

    void fallar(const std::exception &error)
    {
        progreso_.borrar();
        lineas_.vaciar();
        escribirLinea(errores_, QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        estado_ = 1;
        // Stopped while a read waited on the server: the run ends as one stopped, with its
        // summary (empty when the query itself was stopped).
        if (dynamic_cast<const ConsultaCancelada *>(&error) != nullptr && !resumen_)
            resumen_.emplace(simular_, reloj_);
    }

    // The summary, then the exit status.
    int terminar()
    {
        lineas_.vaciar();
        if (resumen_) {
            const QByteArray texto = resumen_->texto(senalParada()).toUtf8();
            std::fwrite(texto.constData(), 1, size_t(texto.size()), errores_);
            std::fflush(errores_);
        }
        // Stopped as asked, the status says so as the shell would for the signal, whatever else
        // failed: a script tells a stop from a failure by it.
        if (senalParada() != 0)
            return 128 + senalParada();
        // A copy that could not be made is a failure of the run, though the run went on.
        if (estado_ == 0 && resumen_ && resumen_->copiasConError() > 0)
            return 1;
        return estado_;
    }

private:
    void extraer(Consulta &consulta, const OpcionesExtraccion &opciones, const QStringList &asignacion,
                 FicherosDeLaTarea &ficherosTarea)
    {
        const AvisoExtraccion aviso = comprobarExtraccionTodos(consulta, opciones);
        if (aviso != AvisoExtraccion::ninguno)
            throw ErrorTarea(textoAvisoTodos(aviso, opciones.nombreCampoDocumento));

        ServiciosFicherosSistema ficherosSistema(ficherosTarea.propios);
        ServiciosFicherosSimulados ficherosSimulados(ficherosTarea.propios);
        ServiciosFicheros &ficheros =
            simular_ ? static_cast<ServiciosFicheros &>(ficherosSimulados) : ficherosSistema;
        const QString marca = simular_ ? QStringLiteral("SIMULADO - ") : QString();
        FicheroPorLineas *log = ficherosTarea.log.get();
        const auto anotar = [&](const QString &linea) {
            progreso_.borrar();
            lineas_.escribir(marca, linea);
            if (log)
                log->anadir(linea.toUtf8() + QByteArrayLiteral("\r\n"));
        };
        const auto buscar = [&asignacion](const QString &codigo) {
            return obtenerCarpetaDestinoAsignada(asignacion, codigo);
        };
        resumen_.emplace(simular_, reloj_, [&ficherosSimulados](const QString &ruta) {
            return ficherosSimulados.clave(ruta);
        });
        ManifiestoTarea *manifiesto = ficherosTarea.manifiesto.get();
        ObservadorTarea observador(*resumen_, manifiesto, progreso_, lineas_, errores_);
        extraerTodos(consulta, opciones, buscar, ficheros, anotar,
                     [&] {
                         lineas_.registroTerminado();
                         progreso_.registroHecho(resumen_->bytes());
                     },
                     &observador);
        lineas_.vaciar();
        progreso_.terminar(resumen_->bytes());
        if (manifiesto)
            manifiesto->terminar();
    }

    const ArgumentosTarea &argumentos_;
    const bool simular_;
    std::FILE *errores_;
    QElapsedTimer reloj_;
    ProgresoTarea progreso_;
    SalidaLineas lineas_;
    std::optional<ResumenTarea> resumen_;
    int estado_ = 0;
};

} // namespace

RutasPrograma rutasTarea(const QString &rutaTarea, const QString &opcionCarpeta)
{
    const QString carpeta = opcionCarpeta.isEmpty() ? QFileInfo(rutaTarea).path()
                                                    : QDir(opcionCarpeta).absolutePath();
    return RutasPrograma::desdeEjecutable(QDir(carpeta).filePath(QStringLiteral("tolvenir")),
                                          opcionCarpeta.isEmpty() ? QString() : carpeta);
}

int ejecutarTarea(const ArgumentosTarea &argumentos, const RutasPrograma &rutas,
                  std::FILE *salida, std::FILE *errores, const AperturaMotorBd &apertura)
{
    EjecucionTarea ejecucion(argumentos, salida, errores);
    try {
        ejecucion.ejecutar(rutas, apertura);
    } catch (const ErrorFicheroNoDisponible &error) {
        return ejecucion.rechazar(error);
    } catch (const std::exception &error) {
        ejecucion.fallar(error);
    }
    return ejecucion.terminar();
}
