#pragma once

#include <QByteArray>
#include <QList>

// The named temporary files being written at this moment (documents' and copies', as many as
// there are). The program's signal handlers (the window's main, tolvenir-tarea's stop) call
// eliminarTemporalPendiente before the process ends by an interrupt, hang-up or terminate
// signal; this library installs none.
void anotarTemporalPendiente(const QByteArray &ruta);
void olvidarTemporalPendiente(const QByteArray &ruta);
// Removes the files; safe inside a signal handler.
void eliminarTemporalPendiente();
// The paths noted now, for a look from outside.
QList<QByteArray> temporalesPendientes();
