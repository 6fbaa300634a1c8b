#include "extraccionTodos.h"

#include "enteros.h"
#include "errorExtraccion.h"
#include "nombreDocumento.h"
#include "registroProcesado.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "registrosExtraccion.h"

#include <QDir>
#include <QSet>

#include <optional>

namespace {

// A folder of a list made on Windows (D:\Copias) is no absolute path here: it would be made
// and filled wherever the working folder happens to be.
bool esCarpetaAbsoluta(const QString &carpeta)
{
    return QDir::isAbsolutePath(carpeta) && !carpeta.startsWith(QLatin1Char(':'));
}

// DisableControls for the run; EnableControls however it ends.
class ControlesDesactivados {
public:
    explicit ControlesDesactivados(RegistrosExtraccion &consulta) : consulta_(consulta)
    {
        consulta_.desactivarControles();
    }
    ~ControlesDesactivados()
    {
        if (!activo_)
            return;
        try {
            consulta_.activarControles();
        } catch (...) {
            // Already unwinding with the error that ended the run; that one is reported.
        }
    }
    ControlesDesactivados(const ControlesDesactivados &) = delete;
    ControlesDesactivados &operator=(const ControlesDesactivados &) = delete;

    void terminar()
    {
        activo_ = false;
        consulta_.activarControles();
    }

private:
    RegistrosExtraccion &consulta_;
    bool activo_ = true;
};

struct Ejecucion {
    RegistrosExtraccion &consulta;
    const OpcionesExtraccion &opciones;
    const BusquedaCarpeta &carpetaAsignada;
    ServiciosFicheros &ficheros;
    const SumideroLineas &anotar;
    ObservadorExtraccion *observador;
    QString carpetaBase;
    qint32 inicio = 0;
    qint32 cantidad = 0;

    // Folders found to exist during the run: not looked for again (a run into slice folders
    // asked for two or three of them for every record). One that went away meanwhile shows
    // when something in it fails; it is then looked for again, as the record would have.
    QSet<QString> carpetasConocidas;
    QString subcarpeta;  // the current record's slice folder, when separating

    // What the record came to, as far as it got; the failure line names its path.
    RegistroProcesado registro;
    // The copy of the record's document, made while it was written, waiting to take its place.
    std::optional<CopiaPendiente> copiaPendiente;
    // A line or the observer could not take the record: the run ends, but no record is to
    // blame.
    bool fallaAlInformar = false;

    bool existeCarpeta(const QString &ruta);
    bool olvidarCarpeta(const QString &ruta) { return carpetasConocidas.remove(ruta); }
    void procesarRegistro();
    void escribir(const FuenteTrozos &documento, const Objetivo &objetivo,
                  const QString &destinoCopia);
    void escribirUnaVez(const FuenteTrozos &documento, const Objetivo &objetivo, bool existia,
                        const QString &destinoCopia, const TrozosEscritos &trozos);
    void copiar(bool hayAsignada, const QString &asignada);
    QString motivoSinCarpeta(const QString &asignada);
    void anotarLinea(const QString &linea);
    void informar();
};

void Ejecucion::anotarLinea(const QString &linea)
{
    try {
        anotar(linea);
    } catch (...) {
        fallaAlInformar = true;
        throw;
    }
}

void Ejecucion::informar()
{
    if (!observador)
        return;
    try {
        observador->registroProcesado(registro);
    } catch (...) {
        fallaAlInformar = true;
        throw;
    }
}

bool Ejecucion::existeCarpeta(const QString &ruta)
{
    if (carpetasConocidas.contains(ruta))
        return true;
    if (!ficheros.existeCarpeta(ruta))
        return false;
    carpetasConocidas.insert(ruta);
    return true;
}

void Ejecucion::escribirUnaVez(const FuenteTrozos &documento, const Objetivo &objetivo,
                               bool existia, const QString &destinoCopia,
                               const TrozosEscritos &trozos)
{
    if (destinoCopia.isEmpty())
        ficheros.escribirDocumento(documento, objetivo, existia, trozos);
    else
        copiaPendiente.emplace(
            ficheros.escribirConCopia(documento, objetivo, existia, trozos, destinoCopia));
}

void Ejecucion::escribir(const FuenteTrozos &documento, const Objetivo &objetivo,
                         const QString &destinoCopia)
{
    const bool existia = objetivo.hayFichero;
    qint64 bytes = 0;
    TrozosEscritos trozos;
    if (observador)
        trozos = [&](const char *datos, qint64 longitud) {
            bytes += longitud;
            observador->trozoDocumento(datos, longitud);
        };
    try {
        try {
            escribirUnaVez(documento, objetivo, existia, destinoCopia, trozos);
        } catch (const ErrorCarpetaNoExiste &) {
            // The slice folder was there for an earlier record: made again, as the record
            // would have made it, and written once more (nothing of the document was read).
            if (subcarpeta.isEmpty() || !olvidarCarpeta(subcarpeta))
                throw;
            ficheros.crearCarpeta(subcarpeta);
            // What was seen there before the folder went away tells nothing now.
            escribirUnaVez(documento, registro.destino, existia, destinoCopia, trozos);
        }
    } catch (const ErrorFicheroExistente &) {
        // Another run put it there after it was looked for: as if it had been there.
        registro.resultado = RegistroProcesado::Resultado::noReemplazado;
        anotarLinea(QStringLiteral("NO REEMPLAZADO - ") + registro.destino);
        return;
    }
    registro.resultado = existia ? RegistroProcesado::Resultado::reemplazado
                                 : RegistroProcesado::Resultado::extraido;
    registro.bytes = bytes;
    anotarLinea((existia ? QStringLiteral("REEMPLAZADO - ") : QStringLiteral("EXTRAÍDO - "))
                + registro.destino);
}

void Ejecucion::copiar(bool hayAsignada, const QString &asignada)
{
    const QString &destino = registro.destino;
    bool hayCarpeta = hayAsignada && existeCarpeta(asignada);
    bool copiada = false;
    if (hayCarpeta) {
        registro.rutaCopia = asignada + registro.nombre;
        ficheros.comprobarNoEsFicheroPropio(registro.rutaCopia);
        const auto copiarUnaVez = [&] {
            // A record without document whose file was never written has nothing to copy: the
            // copy fails as specified, but nothing went wrong.
            if (registro.resultado == RegistroProcesado::Resultado::sinDocumento
                && !ficheros.existeFichero(destino)) {
                registro.errorCopia.clear();
                return;
            }
            try {
                if (copiaPendiente) {
                    CopiaPendiente copia = std::move(*copiaPendiente);
                    copiaPendiente.reset();
                    copiada = std::move(copia).colocar();
                } else {
                    copiada = ficheros.copiarSinReemplazar(destino, registro.rutaCopia);
                }
                registro.errorCopia.clear();
            } catch (const ErrorExtraccion &error) {
                registro.errorCopia = QString::fromUtf8(error.what());
            }
        };
        copiarUnaVez();
        // The folder was there for an earlier record: looked for again, and made again, as
        // the record would have done.
        if (!registro.errorCopia.isEmpty() && olvidarCarpeta(asignada)
            && !ficheros.existeCarpeta(asignada)) {
            ficheros.crearCarpeta(asignada);
            hayCarpeta = existeCarpeta(asignada);
            if (hayCarpeta) {
                copiarUnaVez();
            } else {
                registro.rutaCopia.clear();
                registro.errorCopia.clear();
            }
        }
    }
    if (hayCarpeta) {
        if (copiada) {
            registro.copia = RegistroProcesado::Copia::copiada;
            anotarLinea(QStringLiteral("EL FICHERO - ") + destino
                        + QStringLiteral(" HA SIDO COPIADO CORRRECTAMENTE A ") + registro.rutaCopia);
        } else {
            registro.copia = RegistroProcesado::Copia::fallida;
            anotarLinea(QStringLiteral("ERROR AL COPIAR EL FICHERO - ") + destino
                        + QStringLiteral(" A ") + registro.rutaCopia);
        }
    } else {
        // An assigned folder that could not be made (its drive not mounted, say) is a copy
        // that failed; only a code without one has no copy to make.
        if (hayAsignada) {
            registro.copia = RegistroProcesado::Copia::fallida;
            registro.rutaCopia = asignada + registro.nombre;
            registro.errorCopia = motivoSinCarpeta(asignada);
        } else {
            registro.copia = RegistroProcesado::Copia::sinCarpeta;
        }
        anotarLinea(QStringLiteral("ERROR AL COPIAR - ") + destino + QStringLiteral(" EN ")
                    + asignada);
    }
}

// Why an assigned folder is not there after the run tried to make it.
QString Ejecucion::motivoSinCarpeta(const QString &asignada)
{
    QString carpeta = asignada;
    while (carpeta.size() > 1 && carpeta.endsWith(separadorRuta()))
        carpeta.chop(1);
    const QString padre = carpeta.left(qMax<qsizetype>(1, carpeta.lastIndexOf(separadorRuta())));
    const QString motivo = ficheros.existeCarpeta(padre)
                               ? QStringLiteral("it could not be made in %1").arg(padre)
                               : QStringLiteral("its parent folder %1 is not there (a drive not "
                                                "mounted?)")
                                     .arg(padre);
    return QStringLiteral("Cannot create folder %1 for the copy: %2").arg(carpeta, motivo);
}

void Ejecucion::procesarRegistro()
{
    const QChar separador = separadorRuta();
    const qint64 numero = registro.numero + 1;
    registro = RegistroProcesado();
    registro.numero = numero;
    copiaPendiente.reset();
    registro.nombre =
        nombreDocumento(consulta.texto(opciones.nombreCampoNombre));
    comprobarNombreDocumento(registro.nombre);

    QString porcion;
    QString asignada;
    bool hayAsignada = false;
    subcarpeta.clear();
    if (opciones.separar) {
        porcion = porcionNombre(registro.nombre, inicio, cantidad);
        registro.separado = true;
        registro.codigo = porcion;
        if (porcion == QLatin1String(".."))
            throw ErrorExtraccion(
                QStringLiteral("The slice \"..\" of file name \"%1\" names the parent folder")
                    .arg(registro.nombre));
        asignada = carpetaAsignada(porcion);
        registro.carpetaAsignada = asignada;
        hayAsignada = esCarpetaAbsoluta(asignada);
        if (hayAsignada && !existeCarpeta(asignada))
            ficheros.crearCarpeta(asignada);
        porcion.append(separador);
        subcarpeta = carpetaBase + porcion;
        if (!existeCarpeta(subcarpeta))
            ficheros.crearCarpeta(subcarpeta);
    }

    registro.destino = carpetaBase + porcion + registro.nombre;
    const Objetivo objetivo = ficheros.comprobarNoEsFicheroPropio(registro.destino);
    const bool existia = objetivo.hayFichero;
    if (!existia || opciones.reemplazar) {
        if (consulta.esNulo(opciones.nombreCampoDocumento)) {
            registro.resultado = RegistroProcesado::Resultado::sinDocumento;
            anotarLinea(QStringLiteral("REGISTRO SIN DOCUMENTO - ") + registro.nombre);
        } else {
            // The copy step copies this document into a folder known to be there: it may be
            // made from the bytes on their way into the document.
            const bool conCopia = hayAsignada && carpetasConocidas.contains(asignada);
            escribir(consulta.documento(opciones.nombreCampoDocumento), objetivo,
                     conCopia ? asignada + registro.nombre : QString());
        }
    } else {
        registro.resultado = RegistroProcesado::Resultado::noReemplazado;
        anotarLinea(QStringLiteral("NO REEMPLAZADO - ") + registro.destino);
    }

    copiar(hayAsignada, asignada);
    informar();
}

} // namespace

AvisoExtraccion comprobarExtraccionTodos(RegistrosExtraccion &consulta,
                                         const OpcionesExtraccion &opciones)
{
    if (!consulta.activo())
        return AvisoExtraccion::sinDatos;
    if (!consulta.esDocumento(opciones.nombreCampoDocumento))
        return AvisoExtraccion::noEsLob;
    return AvisoExtraccion::ninguno;
}

qint64 extraerTodos(RegistrosExtraccion &consulta, const OpcionesExtraccion &opciones,
                    const BusquedaCarpeta &carpetaAsignada, ServiciosFicheros &ficheros,
                    const SumideroLineas &anotar, const std::function<void()> &entreRegistros,
                    ObservadorExtraccion *observador)
{
    ControlesDesactivados controles(consulta);
    const EnDiscoAlTerminar enDisco{ficheros};
    consulta.primero();
    Ejecucion ejecucion{consulta, opciones, carpetaAsignada, ficheros, anotar, observador, {}, 0, 0,
                        {}, {}, {}, {}, false};
    ejecucion.carpetaBase = opciones.ruta + separadorRuta();
    if (opciones.separar) {
        ejecucion.inicio = convertirTextoEnteroOError(opciones.posInicio);
        ejecucion.cantidad = convertirTextoEnteroOError(opciones.nCaracteres);
    }

    qint64 procesados = 0;
    while (!consulta.alFinal()) {
        try {
            ejecucion.procesarRegistro();
        } catch (const std::exception &error) {
            if (ejecucion.fallaAlInformar)
                throw;
            RegistroProcesado &registro = ejecucion.registro;
            registro.resultado = RegistroProcesado::Resultado::fallido;
            registro.bytes = 0;
            registro.error = QString::fromUtf8(error.what());
            const QString &donde = registro.destino.isEmpty() ? registro.nombre : registro.destino;
            anotar(QStringLiteral("ERROR AL EXTRAER - ") + textoVisible(donde) + QStringLiteral(" - ")
                   + registro.error);
            ejecucion.informar();
            throw;
        }
        ++procesados;
        if (entreRegistros)
            entreRegistros();
        if (observador && observador->detener())
            break;
        consulta.siguiente();
    }
    controles.terminar();
    return procesados;
}
