#include "ficherosPropios.h"

#include "errorExtraccion.h"
#include "rutasPrograma.h"

#include <QFile>
#include <sys/stat.h>

namespace {

bool mismaCarpeta(const QByteArray &a, const QByteArray &b)
{
    struct stat da, db;
    return ::stat(a.constData(), &da) == 0 && ::stat(b.constData(), &db) == 0
           && da.st_dev == db.st_dev && da.st_ino == db.st_ino;
}

} // namespace

void comprobarNoEsFicheroPropio(const QByteArray &carpeta, const QByteArray &nombre,
                                const QString &ruta)
{
    // The names first: they cost no look-up, and almost no document bears one of them.
    if (!nombresFicherosPropios().contains(QFile::decodeName(nombre)))
        return;
    for (const QString &propio : rutasFicherosPropios()) {
        const QByteArray bytes = QFile::encodeName(propio);
        const qsizetype barra = bytes.lastIndexOf('/');
        if (bytes.mid(barra + 1) != nombre)
            continue;
        const QByteArray suCarpeta = barra < 0    ? QByteArrayLiteral(".")
                                     : barra == 0 ? QByteArrayLiteral("/")
                                                  : bytes.left(barra);
        if (mismaCarpeta(carpeta, suCarpeta))
            throw ErrorExtraccion(QStringLiteral("Cannot create file %1: it is a file of Tolvenir "
                                                 "itself (its settings, query, folder assignment "
                                                 "list or program), which an extraction never "
                                                 "writes")
                                      .arg(ruta));
    }
}
