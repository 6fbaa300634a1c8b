#pragma once

#include <QByteArray>
#include <QString>

// Throws ErrorExtraccion when the file named nombre in the folder carpeta (native paths) is one
// of the program's own files: its settings file, sql.txt, asignacion.txt or an executable of
// the program. The folder is compared as the file system sees it, so another spelling of the
// same folder is caught as well. ruta names the file in the message.
void comprobarNoEsFicheroPropio(const QByteArray &carpeta, const QByteArray &nombre,
                                const QString &ruta);
