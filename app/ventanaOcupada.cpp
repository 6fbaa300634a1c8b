#include "ventanaOcupada.h"

#include <QApplication>
#include <QEvent>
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

VentanaOcupada::VentanaOcupada(QWidget &ventana, bool &ocupada) : ventana(ventana), ocupada(ocupada)
{
    ocupada = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    desdeRepintado.start();
}

VentanaOcupada::~VentanaOcupada()
{
    // Input that came during the run is still queued (the repaints leave it there): it is
    // dropped now, before the window takes input again.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    ocupada = false;
    QApplication::restoreOverrideCursor();
}

void VentanaOcupada::entreRegistros()
{
    if (desdeRepintado.elapsed() < intervaloRepintadoMs)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    desdeRepintado.restart();
}

bool VentanaOcupada::eventFilter(QObject *objeto, QEvent *evento)
{
    if (!esEntradaDelUsuario(evento->type()))
        return false;
    if (objeto->isWidgetType())
        return static_cast<QWidget *>(objeto)->window() == &ventana;
    if (objeto->isWindowType())
        return static_cast<QWindow *>(objeto) == ventana.windowHandle();
    return false;
}
