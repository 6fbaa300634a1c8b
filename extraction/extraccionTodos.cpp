#include "extraccionTodos.h"

#include "consulta.h"
#include "enteros.h"
#include "errorExtraccion.h"
#include "nombreDocumento.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"

#include <QDir>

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
    explicit ControlesDesactivados(Consulta &consulta) : consulta_(consulta)
    {
        consulta_.disableControls();
    }
    ~ControlesDesactivados()
    {
        if (!activo_)
            return;
        try {
            consulta_.enableControls();
        } catch (...) {
            // Already unwinding with the error that ended the run; that one is reported.
        }
    }
    ControlesDesactivados(const ControlesDesactivados &) = delete;
    ControlesDesactivados &operator=(const ControlesDesactivados &) = delete;

    void terminar()
    {
        activo_ = false;
        consulta_.enableControls();
    }

private:
    Consulta &consulta_;
    bool activo_ = true;
};

// The files of a run reach the disk once, when it ends, however it ends.
struct EnDiscoAlTerminar {
    ServiciosFicheros &ficheros;
    ~EnDiscoAlTerminar() { ficheros.asegurarEnDisco(); }
};

struct Ejecucion {
    Consulta &consulta;
    const OpcionesExtraccion &opciones;
    const BusquedaCarpeta &carpetaAsignada;
    ServiciosFicheros &ficheros;
    const SumideroLineas &anotar;
    QString carpetaBase;
    qint32 inicio = 0;
    qint32 cantidad = 0;

    // What the failure line names, as far as the record got.
    QString nombre;
    QString destino;
    // The line could not be handed on: the run ends, but no record is to blame.
    bool fallaAlAnotar = false;

    void procesarRegistro();
    void anotarLinea(const QString &linea);
};

void Ejecucion::anotarLinea(const QString &linea)
{
    try {
        anotar(linea);
    } catch (...) {
        fallaAlAnotar = true;
        throw;
    }
}

void Ejecucion::procesarRegistro()
{
    const QChar separador = separadorRuta();
    nombre.clear();
    destino.clear();
    nombre = nombreDocumento(consulta.fieldByName(opciones.nombreCampoNombre).asString());
    comprobarNombreDocumento(nombre);

    QString porcion;
    QString asignada;
    bool hayAsignada = false;
    if (opciones.separar) {
        porcion = porcionNombre(nombre, inicio, cantidad);
        if (porcion == QLatin1String(".."))
            throw ErrorExtraccion(
                QStringLiteral("The slice \"..\" of file name \"%1\" names the parent folder")
                    .arg(nombre));
        asignada = carpetaAsignada(porcion);
        hayAsignada = esCarpetaAbsoluta(asignada);
        if (hayAsignada && !ficheros.existeCarpeta(asignada))
            ficheros.crearCarpeta(asignada);
        porcion.append(separador);
        const QString subcarpeta = carpetaBase + porcion;
        if (!ficheros.existeCarpeta(subcarpeta))
            ficheros.crearCarpeta(subcarpeta);
    }

    destino = carpetaBase + porcion + nombre;
    ficheros.comprobarNoEsFicheroPropio(destino);
    const bool existia = ficheros.existeFichero(destino);
    if (!existia || opciones.reemplazar) {
        Campo &documento = consulta.fieldByName(opciones.nombreCampoDocumento);
        if (documento.isNull()) {
            anotarLinea(QStringLiteral("REGISTRO SIN DOCUMENTO - ") + nombre);
        } else {
            try {
                ficheros.escribirDocumento(documento, destino, existia);
                anotarLinea((existia ? QStringLiteral("REEMPLAZADO - ")
                                     : QStringLiteral("EXTRAÍDO - "))
                            + destino);
            } catch (const ErrorFicheroExistente &) {
                // Another run put it there after it was looked for: as if it had been there.
                anotarLinea(QStringLiteral("NO REEMPLAZADO - ") + destino);
            }
        }
    } else {
        anotarLinea(QStringLiteral("NO REEMPLAZADO - ") + destino);
    }

    if (hayAsignada && ficheros.existeCarpeta(asignada)) {
        const QString copia = asignada + nombre;
        ficheros.comprobarNoEsFicheroPropio(copia);
        if (ficheros.copiarSinReemplazar(destino, copia))
            anotarLinea(QStringLiteral("EL FICHERO - ") + destino
                        + QStringLiteral(" HA SIDO COPIADO CORRRECTAMENTE A ") + copia);
        else
            anotarLinea(QStringLiteral("ERROR AL COPIAR EL FICHERO - ") + destino
                        + QStringLiteral(" A ") + copia);
    } else {
        anotarLinea(QStringLiteral("ERROR AL COPIAR - ") + destino + QStringLiteral(" EN ")
                    + asignada);
    }
}

} // namespace

AvisoExtraccion comprobarExtraccionTodos(Consulta &consulta, const OpcionesExtraccion &opciones)
{
    if (!consulta.active())
        return AvisoExtraccion::sinDatos;
    if (!consulta.fieldByName(opciones.nombreCampoDocumento).isBlob())
        return AvisoExtraccion::noEsLob;
    return AvisoExtraccion::ninguno;
}

qint64 extraerTodos(Consulta &consulta, const OpcionesExtraccion &opciones,
                    const BusquedaCarpeta &carpetaAsignada, ServiciosFicheros &ficheros,
                    const SumideroLineas &anotar, const std::function<void()> &entreRegistros)
{
    ControlesDesactivados controles(consulta);
    const EnDiscoAlTerminar enDisco{ficheros};
    consulta.first();
    Ejecucion ejecucion{consulta, opciones, carpetaAsignada, ficheros, anotar, {}, 0, 0, {}, {}, false};
    ejecucion.carpetaBase = opciones.ruta + separadorRuta();
    if (opciones.separar) {
        ejecucion.inicio = convertirTextoEnteroOError(opciones.posInicio);
        ejecucion.cantidad = convertirTextoEnteroOError(opciones.nCaracteres);
    }

    qint64 procesados = 0;
    while (!consulta.eof()) {
        try {
            ejecucion.procesarRegistro();
        } catch (const std::exception &error) {
            if (ejecucion.fallaAlAnotar)
                throw;
            const QString &donde =
                ejecucion.destino.isEmpty() ? ejecucion.nombre : ejecucion.destino;
            anotar(QStringLiteral("ERROR AL EXTRAER - ") + textoVisible(donde) + QStringLiteral(" - ")
                   + QString::fromUtf8(error.what()));
            throw;
        }
        ++procesados;
        if (entreRegistros)
            entreRegistros();
        consulta.next();
    }
    controles.terminar();
    return procesados;
}
