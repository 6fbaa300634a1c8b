#pragma once

#include "opcionesExtraccion.h"

class RegistrosExtraccion;
class ServiciosFicheros;

struct ResultadoExtraccionActual {
    AvisoExtraccion aviso = AvisoExtraccion::ninguno;
    QString rutaDestino;  // the file written, when aviso is ninguno
};

// bExtraerActualClick without its boxes: the checks, then the current record's document to
// opciones.ruta + one separator + the document file name, replacing a file that stands there.
// Throws the result set's and the file services' errors.
ResultadoExtraccionActual extraerDocumentoActual(RegistrosExtraccion &consulta,
                                                 const OpcionesExtraccion &opciones,
                                                 ServiciosFicheros &ficheros);
