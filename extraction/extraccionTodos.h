#pragma once

#include "opcionesExtraccion.h"

#include <QString>
#include <functional>

class RegistrosExtraccion;
class ObservadorExtraccion;
class ServiciosFicheros;

// The assigned folder of a code (ModeloAsignacion::obtenerCarpetaDestinoAsignada).
using BusquedaCarpeta = std::function<QString(const QString &codigo)>;
// Receives every report line of a run, in order.
using SumideroLineas = std::function<void(const QString &linea)>;

// bExtraerTodosClick's checks before its question: sinDatos, noEsLob or ninguno. Throws the
// result set's error for a document column that is not in the result.
AvisoExtraccion comprobarExtraccionTodos(RegistrosExtraccion &consulta,
                                         const OpcionesExtraccion &opciones);

// The batch run, after the user said Yes: every record's document to the destination folder,
// separated into slice subfolders and copied into the assigned folders when opciones.separar,
// each record reported through anotar. entreRegistros, when given, runs after every record
// (the window repaints there); observador, when given, follows every record and may end the
// run between two of them. Returns how many records were processed to the end.
//
// controls are disabled for the run and enabled again however it ends. An error before the
// first record (First, the two numbers) or in Next ends the run and is rethrown. A failing
// record ends the run as well: it is reported by the line "ERROR AL EXTRAER - " + target path
// (the document file name while the path is not known yet) + " - " + the error's text, and its
// error is rethrown once the controls are enabled again. An error thrown by anotar itself ends
// the run as well, rethrown without a failure line: the record is not to blame; so does an
// error thrown by the observer.
qint64 extraerTodos(RegistrosExtraccion &consulta, const OpcionesExtraccion &opciones,
                    const BusquedaCarpeta &carpetaAsignada, ServiciosFicheros &ficheros,
                    const SumideroLineas &anotar, const std::function<void()> &entreRegistros = {},
                    ObservadorExtraccion *observador = nullptr);
