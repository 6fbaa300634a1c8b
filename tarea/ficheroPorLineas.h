#pragma once

#include "ficherosPropios.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

// The file named for a run cannot be this run's: it is one of the program's own files, or
// another run holds it. The run does not start (exit status 2).
class ErrorFicheroNoDisponible : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that a run writes line by line as it goes: the log named with --log, the manifest.
// Every line goes in whole, by one write in append mode: a reader never meets half a line, and
// the file is never renamed. The run holds a lock on the file while it is open (flock), so a
// second run given the same file does not start; the file is replaced (emptied) only once the
// lock is held.
class FicheroPorLineas {
public:
    enum class Apertura { anadir, sustituir };

    // queEs names the file in messages ("el fichero de log"). Throws "Cannot create file
    // <ruta>" when the file cannot be opened, and ErrorFicheroNoDisponible when it is one of
    // propios (by any name) or another process holds its lock.
    FicheroPorLineas(const QString &ruta, Apertura apertura, const QString &queEs,
                     const FicherosPropios &propios = FicherosPropios());
    ~FicheroPorLineas();
    FicheroPorLineas(const FicheroPorLineas &) = delete;
    FicheroPorLineas &operator=(const FicheroPorLineas &) = delete;

    // Throws a message that names the file (and a full disk as such) when the line cannot be
    // written; no part of it is then left in the file.
    void anadir(const QByteArray &linea);
    // Makes what was written reach the disk; throws as anadir.
    void asegurarEnDisco();
    int fd() const { return fd_; }

private:
    void quitarParteEscrita(qint64 escritos);

    QString ruta_;
    QString queEs_;
    int fd_ = -1;
};
