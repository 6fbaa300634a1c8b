#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

// One line of text on standard output or error, in UTF-8, out at once.
void escribirLinea(std::FILE *destino, const QString &texto);

// The log lines of a run on standard output. On a terminal each goes out as it is made; to a
// file or a pipe they are handed over in blocks (a write a line cost a batch of small
// documents a third of its system calls): after a record that took a millisecond or more, or
// once the oldest line waiting has waited 10 ms; and every line at once from the moment
// urgente answers true (a stop was asked), so that a second Ctrl+C or a kill soon after finds
// them out. A kill can thus leave out the lines of the small records of the last 10 ms.
// vaciar() hands over what waits: before anything goes to standard error, so that both keep
// their order where they meet (2>&1), and at the end of the run.
class SalidaLineas {
public:
    SalidaLineas(std::FILE *destino, std::function<bool()> urgente);
    ~SalidaLineas();
    SalidaLineas(const SalidaLineas &) = delete;
    SalidaLineas &operator=(const SalidaLineas &) = delete;

    void escribir(const QString &marca, const QString &linea);
    // Between two records.
    void registroTerminado();
    void vaciar();

private:
    std::FILE *destino_;
    std::function<bool()> urgente_;
    bool porLineas_;
    QByteArray pendiente_;
    QElapsedTimer desdePrimera_;    // the oldest line waiting
    QElapsedTimer ultimoRegistro_;  // since the end of the last record
};
