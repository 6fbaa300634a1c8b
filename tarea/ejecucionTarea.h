#pragma once

#include "argumentosTarea.h"
#include "baseDatos.h"
#include "rutasPrograma.h"

#include <cstdio>

// The window's files as tolvenir-tarea finds them: tolvenir.INI, sql.txt and asignacion.txt of
// the window's program in the folder opcionCarpeta (--carpeta), which then holds them wherever
// it lies, or else in the folder of rutaTarea (this program's path), or of the user's
// configuration folder where the window keeps them when it must.
RutasPrograma rutasTarea(const QString &rutaTarea, const QString &opcionCarpeta);

// Runs what "&Ejecutar" and then "Ext. Todos" answered "&Yes" would run in the window, with
// the settings, query and assignment table of the window's files (rutas); with Accion::simular, as
// far as it can without writing anything. Log lines go to salida as they are made; messages,
// and the summary at the end, to errores. Returns the exit status: 0 when every record was
// processed, 1 when a check, the connection, the query, a record or a copy failed, 2 when the
// log or the manifest is a file of the program or another run's, 128 + the signal when
// Ctrl+C or TERM stopped the run. apertura opens the engine (empty: the one the server
// needs; a benchmark builds the ODBC engine directly to compare).
int ejecutarTarea(const ArgumentosTarea &argumentos, const RutasPrograma &rutas,
                  std::FILE *salida, std::FILE *errores, const AperturaMotorBd &apertura = {});
