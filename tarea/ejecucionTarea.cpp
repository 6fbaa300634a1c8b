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

QStringList leerAsignacion()
{
    const QString ruta = rutaAsignacion();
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

// Without a window nobody can answer the login dialog: the data source's own user name and
// password (its entry in odbc.ini) are used, with the password of the settings if there is one.
SolicitudLogin sinDialogoLogin(const QString &contrasena)
{
    return [contrasena](const QString &, const QString &usuarioFuente) {
        return std::optional<DatosLogin>(DatosLogin{usuarioFuente, contrasena});
    };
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
        // The window's files: tolvenir.INI, sql.txt and asignacion.txt of that folder (or of
        // the user's configuration folder, where the window keeps them when it must).
        establecerRutaEjecutable(QDir(carpeta).filePath(QStringLiteral("tolvenir")));
        const QString ini = argumentos.carpeta.isEmpty() ? rutaFicheroIni()
                                                         : rutaFicheroIniDe(rutaEjecutable());
        if (!QFileInfo::exists(ini))
            throw ErrorTarea(QStringLiteral("No existe el fichero de ajustes %1.").arg(ini));

        const Ajustes ajustes = cargarAjustes();
        const std::optional<QString> textoSql = cargarTextoConsulta();
        if (!textoSql)
            throw ErrorTarea(QStringLiteral("No existe el fichero %1 con la consulta SQL.")
                                 .arg(rutaTextoConsulta()));
        // The engine would run the text up to the NUL and silently drop the rest.
        if (textoSql->contains(QChar(0)))
            throw ErrorTarea(QStringLiteral("El fichero %1 contiene un carácter nulo (byte 0): no "
                                            "es el texto de una consulta.")
                                 .arg(rutaTextoConsulta()));
        const QStringList asignacion = leerAsignacion();
        std::unique_ptr<FicheroLogTarea> ficheroLog;
        if (!argumentos.ficheroLog.isEmpty())
            ficheroLog = std::make_unique<FicheroLogTarea>(argumentos.ficheroLog);

        BaseDatos bd;
        bd.conectar(parametrosDe(ajustes), sinDialogoLogin(ajustes.contrasena));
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

        ServiciosFicherosSistema ficheros;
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
                     [&] { progreso.registroHecho(ficheros.bytesEscritos()); });
        progreso.terminar(ficheros.bytesEscritos());
        return 0;
    } catch (const std::exception &error) {
        progreso.borrar();
        escribirLinea(errores, QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
