/*
 * Writes the current record's document to a file, once three checks have passed that otherwise
 * return a notice instead of throwing. The name is checked before it becomes part of the path, and
 * the path before anything is written.
 */
#include "extraccionActual.h"

#include "nombreDocumento.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "registrosExtraccion.h"

ResultadoExtraccionActual extraerDocumentoActual(RegistrosExtraccion &consulta,
                                                 const OpcionesExtraccion &opciones,
                                                 ServiciosFicheros &ficheros)
{
    if (!consulta.activo())
        return {AvisoExtraccion::sinDatos, {}};
    if (!consulta.esDocumento(opciones.nombreCampoDocumento))
        return {AvisoExtraccion::noEsLob, {}};
    if (consulta.esNulo(opciones.nombreCampoDocumento))
        return {AvisoExtraccion::sinDocumento, {}};
    const QString nombre = nombreDocumento(consulta.texto(opciones.nombreCampoNombre));
    comprobarNombreDocumento(nombre);
    const QString destino = opciones.ruta + separadorRuta() + nombre;
    // Declared before the write, so it is destroyed after it, also when an error is thrown.
    const EnDiscoAlTerminar enDisco{ficheros};
    const Objetivo objetivo = ficheros.comprobarNoEsFicheroPropio(destino);
    // Passing true replaces a file whether or not objetivo found one; the empty function means
    // nobody follows the pieces.
    ficheros.escribirDocumento(consulta.documento(opciones.nombreCampoDocumento), objetivo, true, {});
    return {AvisoExtraccion::ninguno, destino};
}
