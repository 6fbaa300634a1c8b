#pragma once

#include <QByteArray>

// The one named temporary file that is being written at this moment. An interrupt, hang-up or
// terminate signal removes it before the process ends as it would have; the handlers are put
// in place with the first file, and never for a signal the process ignores. Where the process
// handles such a signal itself, its handler is left to decide, and to call
// eliminarTemporalPendiente when it ends the process.
void anotarTemporalPendiente(const QByteArray &ruta);
void olvidarTemporalPendiente();
// Removes the file; safe inside a signal handler.
void eliminarTemporalPendiente();
