#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class QEventLoop;
class QWidget;

// A read of the window's that waits on the server (opening a query, more rows for the grid,
// the navigator, Refresh, a document) runs on a thread of its own. Most are over at once;
// one that is not shows the wait pointer while the window keeps painting. Clicks and keys
// meant for the window are swallowed meanwhile, except Escape, which cancels the read on the
// server (as closing the window does: cancelar()); the cancel is sent again now and then
// until the server's part ends, since one that arrives between two of the engine's
// statements is lost.
class EsperaConsultaVentana : public QObject {
public:
    EsperaConsultaVentana(QWidget &ventana, std::function<void()> cancelarEnServidor);
    ~EsperaConsultaVentana() override;
    EsperaConsultaVentana(const EsperaConsultaVentana &) = delete;
    EsperaConsultaVentana &operator=(const EsperaConsultaVentana &) = delete;

    // Runs trabajo and returns when it is over, rethrowing what it threw. Once cancelled,
    // it ends with "La consulta se ha cancelado." however the server's part ended.
    void esperar(const std::function<void()> &trabajo);
    void cancelar();
    bool esperando() const { return enEspera; }

    // How long a read runs before the window shows the wait and takes Escape.
    static constexpr std::chrono::milliseconds umbralEspera{50};
    // How long each thread looks for the other's answer before it sleeps: in a run over many
    // records a read follows a read at once, and going to sleep and waking up each time cost
    // more than the reads themselves.
    static constexpr std::chrono::microseconds giro{50};

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void trabajar();

    QWidget &ventana;
    std::function<void()> cancelarEnServidor;
    QTimer repeticion;
    bool cancelada = false;
    bool enEspera = false;

    // Between this thread and the one that waits on the server.
    std::mutex mutex;
    std::condition_variable cambio;
    // Set under the mutex; also looked at without it while a thread spins.
    std::atomic<const std::function<void()> *> pendiente = nullptr;
    std::atomic<bool> hecho = false;
    std::atomic<bool> terminar = false;
    std::exception_ptr error;
    QEventLoop *bucle = nullptr;  // set while this thread runs its events meanwhile
    std::thread hilo;
};
