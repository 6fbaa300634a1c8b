#pragma once

#include "ficheroPorLineas.h"
#include "registroProcesado.h"
#include "sha256.h"

#include <QByteArray>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The manifest of a run (--manifiesto): a CSV row for every record, written as the run goes,
// shortly after the record is done with. Each document's SHA-256 is computed from the pieces
// on their way into its file, on a thread of its own, so that hashing overlaps reading and
// writing instead of adding to them. The thread is handed the pieces and rows in lotes of half
// a MiB, or after a moment when the run goes slowly: woken for every piece, it made a context
// switch a piece and cost the run more CPU time on a busy machine.
class ManifiestoTarea {
public:
    // Opens the file, replacing one that stands there once its lock is held, and writes the
    // header row; throws as FicheroPorLineas. Relative paths of the run are written absolute,
    // from the current folder, so the manifest can be checked from anywhere.
    // Once urgente answers true (a stop was asked), rows are handed to the file at once
    // instead of in lotes, so that a second Ctrl+C or a kill soon after finds them written.
    ManifiestoTarea(const QString &ruta, const FicherosPropios &propios,
                    std::function<bool()> urgente = {});
    // Every row still waiting is written first.
    ~ManifiestoTarea();
    ManifiestoTarea(const ManifiestoTarea &) = delete;
    ManifiestoTarea &operator=(const ManifiestoTarea &) = delete;

    // A piece of the current record's document.
    void trozo(const char *datos, qint64 longitud);
    // The current record is done with: its row follows. Throws the error that kept an earlier
    // row out of the file.
    void registro(const RegistroProcesado &registro);
    // Waits for every row and makes the file reach the disk; throws as registro.
    void terminar();
    // The open file, to be known as one of the run's own.
    int fd() const { return fichero_.fd(); }

private:
    // Pieces and rows handed over together: the bytes of the pieces, and each row with the
    // place in those bytes where its document ends.
    struct Lote {
        struct Fila {
            qint64 fin;
            RegistroProcesado registro;
        };
        std::vector<char> datos;
        std::vector<Fila> filas;

        bool vacio() const { return datos.empty() && filas.empty(); }
        bool lleno() const;
    };

    void poner(const char *datos, qint64 longitud, const RegistroProcesado *registro);
    void trabajar();
    void procesar(const Lote &lote);
    void escribirFila(const RegistroProcesado &registro, const QByteArray &sha256);
    void lanzarErrorPendiente();
    void detenerHilo();

    FicheroPorLineas fichero_;
    QString carpetaActual_;
    std::function<bool()> urgente_;
    Sha256 sha256_;
    std::mutex mutex_;
    std::condition_variable hayLote_;
    std::condition_variable hayHueco_;
    // The run fills llenando_; the thread swaps it for vaciando_, empty, and works on that one
    // outside the lock, so the two never wait for each other but to hand a lote over.
    Lote llenando_;
    Lote vaciando_;
    bool fin_ = false;
    std::exception_ptr error_;
    std::thread hilo_;
};
