/*
 * Draws one progress line over itself on a terminal, redrawn as records are counted and left
 * standing by terminar; on any other stream nothing is written.
 */
#include "progresoTarea.h"

#include <QByteArray>
#include <QString>
#include <unistd.h>

ProgresoTarea::ProgresoTarea(std::FILE *destino)
    : destino_(destino), activo_(isatty(fileno(destino)) != 0)
{
    reloj_.start();
}

void ProgresoTarea::registroHecho(qint64 bytesEscritos)
{
    ++registros_;
    // At most one redraw in 200 ms. ultimaVez_ starts at -1000, so the first record draws at once.
    if (activo_ && reloj_.elapsed() - ultimaVez_ >= 200)
        mostrar(bytesEscritos);
}

void ProgresoTarea::terminar(qint64 bytesEscritos)
{
    if (!activo_)
        return;
    mostrar(bytesEscritos);
    std::fputc('\n', destino_);
    mostrado_ = false;
}

void ProgresoTarea::borrar()
{
    // Nothing is erased unless a line stands there, which also keeps the escape codes out of a
    // redirected stream.
    if (!mostrado_)
        return;
    std::fputs("\r\033[K", destino_);
    mostrado_ = false;
}

void ProgresoTarea::mostrar(qint64 bytesEscritos)
{
    ultimaVez_ = reloj_.elapsed();
    // At least 1 ms, so the rate never divides by zero.
    const double segundos = qMax<qint64>(ultimaVez_, 1) / 1000.0;
    const double megas = bytesEscritos / (1024.0 * 1024.0);
    const QString linea = QStringLiteral("\r\033[K%1 registros, %2 MiB escritos, %3 MiB/s")
                              .arg(registros_)
                              .arg(megas, 0, 'f', 1)
                              .arg(megas / segundos, 0, 'f', 1);
    std::fputs(linea.toUtf8().constData(), destino_);
    std::fflush(destino_);
    mostrado_ = true;
}
