#include "ejecucionTarea.h"

#include "ajustes.h"
#include "almacenContrasena.h"
#include "baseDatos.h"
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
// said before the connection's own error, which would not tell why.
void avisarSinAlmacen(const Ajustes &ajustes, std::FILE *errores)
{
    if (!ajustes.contrasena.isEmpty())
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
// TERM cancels it there. The signal handler only notes the signal: a thread that watches for
// it for the whole run sends the cancel, and again now and then, since one that arrives
// between two of the engine's statements is lost. A read that does not wait on the server is
// not stopped: the run still ends after the document in hand.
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
        enServidor = true;
        try {
            trabajo();
        } catch (...) {
            enServidor = false;
            if (senalParada() != 0)
                throw ConsultaCancelada("La consulta se ha cancelado en el servidor (Ctrl+C o TERM).");
            throw;
        }
        enServidor = false;
    }

private:
    void vigilar(BaseDatos &bd)
    {
        using namespace std::chrono_literals;
        while (!fin) {
            if (enServidor && senalParada() != 0) {
                bd.cancelarConsulta();
                std::this_thread::sleep_for(250ms);
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
    }

    std::atomic<bool> enServidor = false;
    std::atomic<bool> fin = false;
    std::thread vigia;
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
    const bool simular = argumentos.accion == ArgumentosTarea::Accion::simular;
    // The summary's time is the whole run's, the connection and the query included.
    QElapsedTimer reloj;
    reloj.start();
    ProgresoTarea progreso(errores);
    SalidaLineas lineas(salida, [] { return senalParada() != 0; });
    std::optional<ResumenTarea> resumen;
    int estado = 0;
    bool consultaCancelada = false;
    try {
        const QString carpeta = QFileInfo(rutas.rutaEjecutable()).path();
        if (!QFileInfo(carpeta).isDir())
            throw ErrorTarea(QStringLiteral("La carpeta %1 no existe.").arg(carpeta));
        const QString ini = rutas.rutaFicheroIni();
        if (!QFileInfo::exists(ini))
            throw ErrorTarea(QStringLiteral("No existe el fichero de ajustes %1.").arg(ini));

        // The log and the manifest are this run's before anything is read or written: the
        // lock of each is held before it is emptied, and neither may be a file of the program.
        FicherosPropios propios(rutas.rutasFicherosPropios());
        std::unique_ptr<FicheroPorLineas> ficheroLog;
        if (!argumentos.ficheroLog.isEmpty()) {
            ficheroLog = std::make_unique<FicheroPorLineas>(argumentos.ficheroLog,
                                                            FicheroPorLineas::Apertura::anadir,
                                                            QStringLiteral("el fichero de log"),
                                                            propios);
            propios.anadir(ficheroLog->fd(), argumentos.ficheroLog);
        }
        std::unique_ptr<ManifiestoTarea> manifiesto;
        if (!argumentos.manifiesto.isEmpty()) {
            manifiesto = std::make_unique<ManifiestoTarea>(argumentos.manifiesto, propios,
                                                           [] { return senalParada() != 0; });
            propios.anadir(manifiesto->fd(), argumentos.manifiesto);
        }

        const Ajustes ajustes = cargarAjustes(rutas);
        const std::optional<QString> textoSql = cargarTextoConsulta(rutas);
        if (!textoSql)
            throw ErrorTarea(QStringLiteral("No existe el fichero %1 con la consulta SQL.")
                                 .arg(rutas.rutaTextoConsulta()));
        // The engine would run the text up to the NUL and silently drop the rest.
        if (textoSql->contains(QChar(0)))
            throw ErrorTarea(QStringLiteral("El fichero %1 contiene un carácter nulo (byte 0): no "
                                            "es el texto de una consulta.")
                                 .arg(rutas.rutaTextoConsulta()));
        const QStringList asignacion = leerAsignacion(rutas);

        BaseDatos bd(apertura);
        try {
            bd.conectar(parametrosDe(ajustes), sinDialogoLogin(ajustes.contrasena));
        } catch (const std::exception &) {
            avisarSinAlmacen(ajustes, errores);
            throw;
        }
        if (const QString aviso = bd.avisoSoloLectura(); !aviso.isEmpty())
            escribirLinea(errores, QStringLiteral("Aviso: ") + aviso);
        ParadaEnServidor parada(bd);
        Consulta consulta;
        consulta.establecerEspera(
            [&parada](const std::function<void()> &trabajo) { parada.esperar(trabajo); });
        // No grid to fill: the result is read once, record by record.
        consulta.disableControls();
        instalarParadaTarea();
        consulta.abrir(bd, *textoSql);

        const OpcionesExtraccion opciones = opcionesDeAjustes(ajustes);
        const AvisoExtraccion aviso = comprobarExtraccionTodos(consulta, opciones);
        if (aviso != AvisoExtraccion::ninguno)
            throw ErrorTarea(textoAvisoTodos(aviso, opciones.nombreCampoDocumento));

        ServiciosFicherosSistema ficherosSistema(propios);
        ServiciosFicherosSimulados ficherosSimulados(propios);
        ServiciosFicheros &ficheros =
            simular ? static_cast<ServiciosFicheros &>(ficherosSimulados) : ficherosSistema;
        const QString marca = simular ? QStringLiteral("SIMULADO - ") : QString();
        const auto anotar = [&](const QString &linea) {
            progreso.borrar();
            lineas.escribir(marca, linea);
            if (ficheroLog)
                ficheroLog->anadir(linea.toUtf8() + QByteArrayLiteral("\r\n"));
        };
        const auto buscar = [&asignacion](const QString &codigo) {
            return obtenerCarpetaDestinoAsignada(asignacion, codigo);
        };
        resumen.emplace(simular, reloj, [&ficherosSimulados](const QString &ruta) {
            return ficherosSimulados.clave(ruta);
        });
        ObservadorTarea observador(*resumen, manifiesto.get(), progreso, lineas, errores);
        extraerTodos(consulta, opciones, buscar, ficheros, anotar,
                     [&] {
                         lineas.registroTerminado();
                         progreso.registroHecho(resumen->bytes());
                     },
                     &observador);
        lineas.vaciar();
        progreso.terminar(resumen->bytes());
        if (manifiesto)
            manifiesto->terminar();
    } catch (const ErrorFicheroNoDisponible &error) {
        lineas.vaciar();
        escribirLinea(errores, QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        return 2;
    } catch (const std::exception &error) {
        progreso.borrar();
        lineas.vaciar();
        escribirLinea(errores, QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        estado = 1;
        // Stopped while a read waited on the server: the run ends as one stopped, with its
        // summary (empty when the query itself was stopped).
        consultaCancelada = dynamic_cast<const ConsultaCancelada *>(&error) != nullptr;
        if (consultaCancelada && !resumen)
            resumen.emplace(simular, reloj);
    }
    lineas.vaciar();
    if (resumen) {
        const QByteArray texto = resumen->texto(senalParada()).toUtf8();
        std::fwrite(texto.constData(), 1, size_t(texto.size()), errores);
        std::fflush(errores);
    }
    // Stopped as asked, the status says so as the shell would for the signal, whatever else
    // failed: a script tells a stop from a failure by it.
    if (senalParada() != 0)
        return 128 + senalParada();
    // A copy that could not be made is a failure of the run, though the run went on.
    if (estado == 0 && resumen && resumen->copiasConError() > 0)
        return 1;
    return estado;
}
