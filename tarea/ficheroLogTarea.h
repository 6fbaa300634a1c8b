#pragma once

#include <QString>

// The file named with --log. Every line is appended whole, in UTF-8 and ended by CR LF, by one
// write in append mode: runs that share a log never lose each other's lines, and the file is
// never rewritten or renamed. (A log saved from the window keeps its own encoding.)
class FicheroLogTarea {
public:
    // Throws "Cannot create file <ruta>" when the file cannot be opened for appending.
    explicit FicheroLogTarea(const QString &ruta);
    ~FicheroLogTarea();
    FicheroLogTarea(const FicheroLogTarea &) = delete;
    FicheroLogTarea &operator=(const FicheroLogTarea &) = delete;

    // Throws a message that names the log (and a full disk as such) when the line cannot be
    // written; no part of it is then left in the file.
    void anadir(const QString &linea);

private:
    void quitarParteEscrita(qint64 escritos);

    QString ruta_;
    int fd_ = -1;
};
