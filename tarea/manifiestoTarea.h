#pragma once

#include "ficheroPorLineas.h"
#include "registroProcesado.h"
#include "sha256.h"

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

// The manifest of a run (--manifiesto): a CSV row for every record, written as soon as the
// record is done with. Each document's SHA-256 is computed from the pieces on their way into
// its file, on a thread of its own, so that hashing overlaps reading and writing instead of
// adding to them; at most a few MiB wait for it.
class ManifiestoTarea {
public:
    // Opens the file, replacing one that stands there, and writes the header row.
    explicit ManifiestoTarea(const QString &ruta);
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

private:
    struct Elemento {
        QByteArray datos;
        std::optional<RegistroProcesado> registro;
    };

    void poner(Elemento elemento, qint64 tamano);
    void trabajar();
    void escribirFila(const RegistroProcesado &registro, const QByteArray &sha256);
    void lanzarErrorPendiente();
    void detenerHilo();

    FicheroPorLineas fichero_;
    Sha256 sha256_;
    std::mutex mutex_;
    std::condition_variable hayElementos_;
    std::condition_variable hayHueco_;
    std::deque<Elemento> cola_;
    qint64 bytesEnCola_ = 0;
    bool fin_ = false;
    std::exception_ptr error_;
    std::thread hilo_;
};
