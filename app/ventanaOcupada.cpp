/*
 * Keeps a window from taking new work while a run occupies the GUI thread, by filtering the whole
 * application's events for as long as the object lives. The constructor raises the caller's flag,
 * disables the controls and installs the filter; entreRegistros(), called by the run, lets queued
 * events through that filter; the destructor drains the queue once more and then undoes it all.
 * The flag and the window are references, so both must outlive the object.
 */
#include "ventanaOcupada.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

bool esEntradaDelUsuario(QEvent::Type tipo)
{
    switch (tipo) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

VentanaOcupada::VentanaOcupada(QWidget &ventana_, bool &ocupada_, Controles controles,
                               std::function<void()> pedirParada_,
                               std::function<void()> alRepintar_)
    : ventana(ventana_), ocupada(ocupada_), libres(std::move(controles.libres)),
      pedirParada(std::move(pedirParada_)), alRepintar(std::move(alRepintar_))
{
    ocupada = true;
    for (QWidget *control : std::as_const(controles.desactivados)) {
        // Only controls that were enabled are noted, so one already disabled before the run stays
        // disabled after it.
        if (control->isEnabled())
            activosAntes.append(control);
        control->setEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
    desdeRepintado.start();
}

VentanaOcupada::~VentanaOcupada()
{
    // Input that came during the run is still queued: it is dropped now, before the window
    // takes input again.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    // A control destroyed during the run has left a null QPointer and is skipped.
    for (const QPointer<QWidget> &control : std::as_const(activosAntes))
        if (control)
            control->setEnabled(true);
    ocupada = false;
    QApplication::restoreOverrideCursor();
}

void VentanaOcupada::entreRegistros()
{
    // With records of 30 ms each, the calls at 30, 60 and 90 ms return here and the one at 120 ms
    // repaints.
    if (desdeRepintado.elapsed() < intervaloRepintadoMs)
        return;
    if (alRepintar)
        alRepintar();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    desdeRepintado.restart();
}

bool VentanaOcupada::esLibre(const QWidget *control) const
{
    // A scrolling control gets its mouse events on its viewport, a child widget, so descendants
    // count as free too.
    for (const QWidget *libre : libres)
        if (control == libre || libre->isAncestorOf(control))
            return true;
    return false;
}

bool VentanaOcupada::eventFilter(QObject *objeto, QEvent *evento)
{
    // The window system's events reach the window's widgets through their window, where
    // they are told apart.
    if (!objeto->isWidgetType() || !esEntradaDelUsuario(evento->type()))
        return false;
    const auto *control = static_cast<QWidget *>(objeto);
    if (control->window() != &ventana)
        return false;
    // Tested before esLibre(), so Escape asks for the stop even when a free control has the focus.
    if (evento->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(evento)->key() == Qt::Key_Escape) {
        if (pedirParada)
            pedirParada();
        return true;
    }
    return !esLibre(control);
}
