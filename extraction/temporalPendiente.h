#pragma once

#include <QByteArray>

// The one named temporary file that is being written at this moment. An interrupt, hang-up or
// terminate signal removes it before the process ends as it would have; the handlers are put
// in place with the first file, and never for a signal the process ignores.
void anotarTemporalPendiente(const QByteArray &ruta);
void olvidarTemporalPendiente();
