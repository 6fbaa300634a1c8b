#pragma once

#include <QByteArray>
#include <QList>

// The named temporary files being written at this moment (documents' and copies', as many as
// there are), and the run's folders that hold them. The program's signal handlers (the
// window's main, tolvenir-tarea's stop) call eliminarTemporalPendiente before the process ends
// by an interrupt, hang-up or terminate signal; this library installs none.
void anotarTemporalPendiente(const QByteArray &ruta);
void anotarCarpetaPendiente(const QByteArray &ruta);
// The open file of a noted path, closed before the path is removed: a FUSE drive keeps the
// name of an open file it is asked to remove under a hidden name of its own until the file is
// closed, and its folder, holding it, could not go.
void anotarDescriptorTemporal(const QByteArray &ruta, int fd);
// For a file or a folder.
void olvidarTemporalPendiente(const QByteArray &ruta);
// Removes the files, then the folders; safe inside a signal handler, which then ends the
// process (the files' descriptors are closed).
void eliminarTemporalPendiente();
// The paths noted now, for a look from outside.
QList<QByteArray> temporalesPendientes();
