#include "extraccionActual.h"

#include "consulta.h"
#include "nombreDocumento.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "trozosDeCampo.h"

ResultadoExtraccionActual extraerDocumentoActual(Consulta &consulta,
                                                 const OpcionesExtraccion &opciones,
                                                 ServiciosFicheros &ficheros)
{
    if (!consulta.active())
        return {AvisoExtraccion::sinDatos, {}};
    Campo &documento = consulta.fieldByName(opciones.nombreCampoDocumento);
    if (!documento.isBlob())
        return {AvisoExtraccion::noEsLob, {}};
    if (documento.isNull())
        return {AvisoExtraccion::sinDocumento, {}};
    const QString nombre =
        nombreDocumento(consulta.fieldByName(opciones.nombreCampoNombre).asString());
    comprobarNombreDocumento(nombre);
    const QString destino = opciones.ruta + separadorRuta() + nombre;
    ficheros.comprobarNoEsFicheroPropio(destino);
    ficheros.escribirDocumento(TrozosDeCampo(documento), destino, true, {});
    ficheros.asegurarEnDisco();
    return {AvisoExtraccion::ninguno, destino};
}
