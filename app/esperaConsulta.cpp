/*
 * Runs a blocking job on a worker thread while the window's thread waits for it, keeping the
 * window painted if the wait is long. esperar() hands over a pointer to the job, spins briefly,
 * sleeps for up to umbralEspera, and only then enters an event loop with a wait cursor, where
 * input to the window is swallowed and Escape cancels. The worker starts with the first job and is
 * reused until the destructor. The job, its result and the loop to wake are shared between the two
 * threads under the mutex.
 */
#include "esperaConsulta.h"

#include "ventanaOcupada.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>
#include <stdexcept>

namespace {

// Looks at listo until it holds or the time is up; true when it holds.
template <typename Condicion>
bool girarHasta(Condicion listo, std::chrono::microseconds plazo)
{
    // A steady clock, so changing the system time neither stretches nor cuts the wait.
    const auto hasta = std::chrono::steady_clock::now() + plazo;
    while (!listo()) {
        if (std::chrono::steady_clock::now() >= hasta)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return true;
}

} // namespace

EsperaConsultaVentana::EsperaConsultaVentana(QWidget &ventana_, std::function<void()> cancelarEnServidor_)
    : ventana(ventana_), cancelarEnServidor(std::move(cancelarEnServidor_))
{
    repeticion.setInterval(250);
    connect(&repeticion, &QTimer::timeout, this, [this] { cancelarEnServidor(); });
}

EsperaConsultaVentana::~EsperaConsultaVentana()
{
    {
        std::lock_guard bloqueo(mutex);
        // Set under the mutex so that the worker cannot miss it between testing the condition and
        // going to sleep. A job already running is finished before join() returns.
        terminar = true;
    }
    cambio.notify_all();
    if (hilo.joinable())
        hilo.join();
}

void EsperaConsultaVentana::trabajar()
{
    std::unique_lock bloqueo(mutex);
    for (;;) {
        bloqueo.unlock();
        // Spins with the mutex free, so that esperar() can post a job. The result is ignored
        // because the wait below tests the condition again under the mutex.
        girarHasta([this] { return terminar || pendiente; }, giro);
        bloqueo.lock();
        cambio.wait(bloqueo, [this] { return terminar || pendiente; });
        if (terminar)
            return;
        // Taken and cleared in one step, so a job runs once. It points to the caller's own
        // function, which stays alive because esperar() does not return before hecho is set.
        const std::function<void()> *trabajo = pendiente.exchange(nullptr);
        bloqueo.unlock();
        std::exception_ptr fallo;
        // An exception that left the thread's function would end the program, so it is carried
        // over and thrown again in esperar().
        try {
            (*trabajo)();
        } catch (...) {
            fallo = std::current_exception();
        }
        bloqueo.lock();
        error = fallo;
        hecho = true;
        // Null while the caller is still in its short wait, where notify_all() wakes it. The quit
        // is queued so that it runs in the loop's thread and still counts if posted before exec()
        // begins; a direct call then would be lost.
        if (bucle)
            QMetaObject::invokeMethod(bucle, &QEventLoop::quit, Qt::QueuedConnection);
        cambio.notify_all();
    }
}

void EsperaConsultaVentana::esperar(const std::function<void()> &trabajo)
{
    // The event loop below can run code that asks for another read. There is one slot for a job,
    // so a nested call is refused.
    if (enEspera)
        throw std::logic_error("A read waits on the server already");
    QScopedValueRollback<bool> esperandoAhora(enEspera, true);
    cancelada = false;
    if (!hilo.joinable())
        hilo = std::thread([this] { trabajar(); });
    QEventLoop bucleEspera;
    bool largo = false;
    {
        std::lock_guard bloqueo(mutex);
        hecho = false;
        error = nullptr;
        pendiente = &trabajo;
        cambio.notify_all();
    }
    girarHasta([this] { return bool(hecho); }, giro);
    {
        std::unique_lock bloqueo(mutex);
        // The test of hecho and the setting of bucle share one hold of the mutex. Either the job
        // is seen as done here, or the worker finds bucle set and posts the quit, so the loop
        // cannot be left without a wake-up.
        if (!cambio.wait_for(bloqueo, umbralEspera, [this] { return bool(hecho); })) {
            bucle = &bucleEspera;
            largo = true;
        }
    }
    if (largo) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
        bucleEspera.exec();
        repeticion.stop();
        // Input that came meanwhile is still queued: it is dropped before the window takes input.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    std::exception_ptr fallo;
    {
        std::lock_guard bloqueo(mutex);
        bucle = nullptr;
        fallo = error;
        error = nullptr;
    }
    // A cancel wins: what the server's part left behind it is not to be trusted.
    if (cancelada)
        throw std::runtime_error("La consulta se ha cancelado.");
    if (fallo)
        std::rethrow_exception(fallo);
}

void EsperaConsultaVentana::cancelar()
{
    // Further presses of Escape do nothing; from here the timer repeats the request every 250 ms.
    if (cancelada || !enEspera)
        return;
    cancelada = true;
    cancelarEnServidor();
    repeticion.start();
}

bool EsperaConsultaVentana::eventFilter(QObject *objeto, QEvent *evento)
{
    // Painting, timers and other events go through, which keeps the window alive during the wait.
    if (!esEntradaDelUsuario(evento->type()))
        return false;
    bool deLaVentana = false;
    // Qt delivers input to the QWindow first and then to widgets, so both are checked. Input for
    // other windows is let through.
    if (objeto->isWidgetType())
        deLaVentana = static_cast<QWidget *>(objeto)->window() == &ventana;
    else if (objeto->isWindowType())
        deLaVentana = static_cast<QWindow *>(objeto) == ventana.windowHandle();
    if (deLaVentana && evento->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Escape)
        cancelar();
    return deLaVentana;
}
