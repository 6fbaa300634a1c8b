#pragma once

#include <QByteArray>
#include <QList>

// The named temporary files being written at this moment (documents' and copies', as many as
// there are), and the run's folders that hold them. The program's signal handlers (the
// window's main, tolvenir-tarea's stop) call eliminarTemporalPendiente before the process ends
// by an interrupt, hang-up or terminate signal; this library installs none.
void anotarTemporalPendiente(const QByteArray &ruta);
void anotarCarpetaPendiente(const QByteArray &ruta);
// For a file or a folder.
void olvidarTemporalPendiente(const QByteArray &ruta);
// Removes the files, then the folders; safe inside a signal handler.
void eliminarTemporalPendiente();
// The paths noted now, for a look from outside.
QList<QByteArray> temporalesPendientes();
