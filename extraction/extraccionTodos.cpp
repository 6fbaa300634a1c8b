#include "extraccionTodos.h"

#include "consulta.h"
#include "enteros.h"
#include "errorExtraccion.h"
#include "nombreDocumento.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"

namespace {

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

    void procesarRegistro();
};

void Ejecucion::procesarRegistro()
{
    const QChar separador = separadorRuta();
    nombre.clear();
    destino.clear();
    nombre = nombreDocumento(consulta.fieldByName(opciones.nombreCampoNombre).asString());
    comprobarNombreRepresentable(nombre);

    QString porcion;
    QString asignada;
    if (opciones.separar) {
        porcion = porcionNombre(nombre, inicio, cantidad);
        // Positions count UTF-16 units: a slice may cut a character beyond them in two.
        if (!rutaRepresentable(porcion))
            throw ErrorExtraccion(
                QStringLiteral("The slice of file name \"%1\" splits a character").arg(nombre));
        if (porcion == QLatin1String(".."))
            throw ErrorExtraccion(
                QStringLiteral("The slice \"..\" of file name \"%1\" names the parent folder")
                    .arg(nombre));
        asignada = carpetaAsignada(porcion);
        if (!asignada.isEmpty() && !ficheros.existeCarpeta(asignada))
            ficheros.crearCarpeta(asignada);
        porcion.append(separador);
        const QString subcarpeta = carpetaBase + porcion;
        if (!ficheros.existeCarpeta(subcarpeta))
            ficheros.crearCarpeta(subcarpeta);
    }

    destino = carpetaBase + porcion + nombre;
    const bool existia = ficheros.existeFichero(destino);
    if (!existia || opciones.reemplazar) {
        Campo &documento = consulta.fieldByName(opciones.nombreCampoDocumento);
        if (documento.isNull()) {
            anotar(QStringLiteral("REGISTRO SIN DOCUMENTO - ") + nombre);
        } else {
            ficheros.escribirDocumento(documento, destino, existia);
            anotar((existia ? QStringLiteral("REEMPLAZADO - ") : QStringLiteral("EXTRAÍDO - "))
                   + destino);
        }
    } else {
        anotar(QStringLiteral("NO REEMPLAZADO - ") + destino);
    }

    if (ficheros.existeCarpeta(asignada)) {
        const QString copia = asignada + nombre;
        if (ficheros.copiarSinReemplazar(destino, copia))
            anotar(QStringLiteral("EL FICHERO - ") + destino
                   + QStringLiteral(" HA SIDO COPIADO CORRRECTAMENTE A ") + copia);
        else
            anotar(QStringLiteral("ERROR AL COPIAR EL FICHERO - ") + destino
                   + QStringLiteral(" A ") + copia);
    } else {
        anotar(QStringLiteral("ERROR AL COPIAR - ") + destino + QStringLiteral(" EN ")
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
    Ejecucion ejecucion{consulta, opciones, carpetaAsignada, ficheros, anotar, {}, 0, 0, {}, {}};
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
            const QString &donde =
                ejecucion.destino.isEmpty() ? ejecucion.nombre : ejecucion.destino;
            anotar(QStringLiteral("ERROR AL EXTRAER - ") + donde + QStringLiteral(" - ")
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
