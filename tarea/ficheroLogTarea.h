#pragma once

#include <QFile>
#include <QString>

// The file named with --log: every line appended as a saved log holds it (Windows-1252 and
// CR LF; the whole file turns to UTF-8 with a byte-order mark once a line needs it).
class FicheroLogTarea {
public:
    // Throws "Cannot create file <ruta>" when the file cannot be opened for appending.
    explicit FicheroLogTarea(const QString &ruta);
    void anadir(const QString &linea);

private:
    void pasarAUtf8();
    void abrir();

    QString ruta_;
    QFile fichero_;
    bool utf8_ = false;
};
