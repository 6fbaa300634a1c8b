#pragma once

#include <QByteArray>
#include <QString>

// A file that a run writes line by line as it goes: the log named with --log, the manifest.
// Every line goes in whole, by one write in append mode: runs that share a log never lose each
// other's lines, a reader never meets half a line, and the file is never renamed.
class FicheroPorLineas {
public:
    enum class Apertura { anadir, sustituir };

    // queEs names the file in messages ("el fichero de log"). Throws "Cannot create file
    // <ruta>" when the file cannot be opened.
    FicheroPorLineas(const QString &ruta, Apertura apertura, const QString &queEs);
    ~FicheroPorLineas();
    FicheroPorLineas(const FicheroPorLineas &) = delete;
    FicheroPorLineas &operator=(const FicheroPorLineas &) = delete;

    // Throws a message that names the file (and a full disk as such) when the line cannot be
    // written; no part of it is then left in the file.
    void anadir(const QByteArray &linea);
    // Makes what was written reach the disk; throws as anadir.
    void asegurarEnDisco();

private:
    void quitarParteEscrita(qint64 escritos);

    QString ruta_;
    QString queEs_;
    int fd_ = -1;
};
