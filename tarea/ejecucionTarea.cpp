#include "ejecucionTarea.h"

#include "ajustes.h"
#include "baseDatos.h"
#include "consulta.h"
#include "extraccionTodos.h"
#include "ficheroLogTarea.h"
#include "listaAsignacion.h"
#include "progresoTarea.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "textoConsulta.h"
#include "textoFichero.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace {

class ErrorTarea : public std::runtime_error {
public:
    explicit ErrorTarea(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
};

// The system's file services, counting the bytes of every document written.
class ServiciosContados : public ServiciosFicherosSistema {
public:
    void escribirDocumento(const Campo &campo, const QString &ruta, bool reemplazar) override
    {
        ServiciosFicherosSistema::escribirDocumento(campo, ruta, reemplazar);
        bytesEscritos += QFileInfo(ruta).size();
    }
    qint64 bytesEscritos = 0;
};

QStringList leerAsignacion()
{
    const QString ruta = carpetaEjecutable() + QStringLiteral("asignacion.txt");
    if (!QFileInfo::exists(ruta))
        return {};
    return lineasDeLista(leerFicheroCompleto(ruta));
}

ParametrosConexion parametrosDe(const Ajustes &ajustes)
{
    return {ajustes.usuario, ajustes.contrasena, ajustes.odbc, ajustes.nombreBd, ajustes.blobSize};
}

OpcionesExtraccion opcionesDe(const Ajustes &ajustes)
{
    OpcionesExtraccion opciones;
    opciones.nombreCampoDocumento = ajustes.campoLob;
    opciones.nombreCampoNombre = ajustes.campoNombreDocumento;
    opciones.ruta = ajustes.rutaDestino;
    opciones.reemplazar = ajustes.reemplazar;
    opciones.separar = ajustes.separar;
    opciones.posInicio = ajustes.posInicio;
    opciones.nCaracteres = ajustes.nCaracteres;
    return opciones;
}

// Without a window nobody can answer the login dialog.
std::optional<DatosLogin> sinDialogoLogin(const QString &nombreBd, const QString &)
{
    throw ErrorTarea(QStringLiteral("El origen de datos de '%1' pide usuario y contraseña: "
                                    "escríbalos en la página \"Conexión BD\" de tolvenir.")
                         .arg(nombreBd));
}

void escribirLinea(std::FILE *destino, const QString &texto)
{
    const QByteArray bytes = texto.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), destino);
    std::fflush(destino);
}

} // namespace

int ejecutarTarea(const ArgumentosTarea &argumentos, std::FILE *salida, std::FILE *errores)
{
    ProgresoTarea progreso(errores);
    try {
        const QString carpeta = argumentos.carpeta.isEmpty()
                                    ? QCoreApplication::applicationDirPath()
                                    : QDir(argumentos.carpeta).absolutePath();
        if (!QFileInfo(carpeta).isDir())
            throw ErrorTarea(QStringLiteral("La carpeta %1 no existe.").arg(carpeta));
        // The window's files: tolvenir.INI, sql.txt and asignacion.txt of that folder.
        establecerRutaEjecutable(QDir(carpeta).filePath(QStringLiteral("tolvenir")));

        const Ajustes ajustes = cargarAjustes();
        const std::optional<QString> textoSql = cargarTextoConsulta();
        if (!textoSql)
            throw ErrorTarea(QStringLiteral("No existe el fichero %1 con la consulta SQL.")
                                 .arg(carpetaEjecutable() + QStringLiteral("sql.txt")));
        const QStringList asignacion = leerAsignacion();
        std::unique_ptr<FicheroLogTarea> ficheroLog;
        if (!argumentos.ficheroLog.isEmpty())
            ficheroLog = std::make_unique<FicheroLogTarea>(argumentos.ficheroLog);

        BaseDatos bd;
        bd.conectar(parametrosDe(ajustes), sinDialogoLogin);
        if (const QString aviso = bd.avisoSoloLectura(); !aviso.isEmpty())
            escribirLinea(errores, QStringLiteral("Aviso: ") + aviso);
        Consulta consulta;
        // No grid to fill: the result is read once, record by record.
        consulta.disableControls();
        consulta.abrir(bd, *textoSql);

        const OpcionesExtraccion opciones = opcionesDe(ajustes);
        const AvisoExtraccion aviso = comprobarExtraccionTodos(consulta, opciones);
        if (aviso != AvisoExtraccion::ninguno)
            throw ErrorTarea(textoAvisoTodos(aviso, opciones.nombreCampoDocumento));

        ServiciosContados ficheros;
        const auto anotar = [&](const QString &linea) {
            progreso.borrar();
            escribirLinea(salida, linea);
            if (ficheroLog)
                ficheroLog->anadir(linea);
        };
        const auto buscar = [&asignacion](const QString &codigo) {
            return obtenerCarpetaDestinoAsignada(asignacion, codigo);
        };
        extraerTodos(consulta, opciones, buscar, ficheros, anotar,
                     [&] { progreso.registroHecho(ficheros.bytesEscritos); });
        progreso.terminar(ficheros.bytesEscritos);
        return 0;
    } catch (const std::exception &error) {
        progreso.borrar();
        escribirLinea(errores, QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
