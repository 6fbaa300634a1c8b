#pragma once

#include <QByteArray>

// The one named temporary file that is being written at this moment. The program's signal
// handlers (the window's main, tolvenir-tarea's stop) call eliminarTemporalPendiente before the
// process ends by an interrupt, hang-up or terminate signal; this library installs none.
void anotarTemporalPendiente(const QByteArray &ruta);
void olvidarTemporalPendiente();
// Removes the file; safe inside a signal handler.
void eliminarTemporalPendiente();
