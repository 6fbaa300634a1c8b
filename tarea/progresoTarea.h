#pragma once

#include <QElapsedTimer>
#include <cstdio>

// A progress line on standard error (records, bytes written, rate), only when it is a terminal.
class ProgresoTarea {
public:
    explicit ProgresoTarea(std::FILE *destino);
    void registroHecho(qint64 bytesEscritos);
    void terminar(qint64 bytesEscritos);
    // Clears the line so that another text can be written.
    void borrar();

private:
    void mostrar(qint64 bytesEscritos);

    std::FILE *destino_;
    bool activo_;
    bool mostrado_ = false;
    qint64 registros_ = 0;
    QElapsedTimer reloj_;
    qint64 ultimaVez_ = -1000;
};
