#include "esperaConsulta.h"

#include "ventanaOcupada.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <stdexcept>
#include <thread>

EsperaConsultaVentana::EsperaConsultaVentana(QWidget &ventana_, std::function<void()> cancelarEnServidor_)
    : ventana(ventana_), cancelarEnServidor(std::move(cancelarEnServidor_))
{
    repeticion.setInterval(250);
    connect(&repeticion, &QTimer::timeout, this, [this] { cancelarEnServidor(); });
}

EsperaConsultaVentana::~EsperaConsultaVentana() = default;

void EsperaConsultaVentana::esperar(const std::function<void()> &trabajo)
{
    cancelada = false;
    QEventLoop bucle;
    std::exception_ptr error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    std::thread hilo([&] {
        try {
            trabajo();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&bucle, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bucle.exec();
    hilo.join();
    repeticion.stop();
    // Input that came meanwhile is still queued: it is dropped before the window takes input.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (error) {
        if (cancelada)
            throw std::runtime_error("La consulta se ha cancelado.");
        std::rethrow_exception(error);
    }
}

void EsperaConsultaVentana::cancelar()
{
    if (cancelada)
        return;
    cancelada = true;
    cancelarEnServidor();
    repeticion.start();
}

bool EsperaConsultaVentana::eventFilter(QObject *objeto, QEvent *evento)
{
    if (!esEntradaDelUsuario(evento->type()))
        return false;
    bool deLaVentana = false;
    if (objeto->isWidgetType())
        deLaVentana = static_cast<QWidget *>(objeto)->window() == &ventana;
    else if (objeto->isWindowType())
        deLaVentana = static_cast<QWindow *>(objeto) == ventana.windowHandle();
    if (deLaVentana && evento->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Escape)
        cancelar();
    return deLaVentana;
}
