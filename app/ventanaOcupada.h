#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

class QWidget;

// A click, key, wheel, touch or drop: what the user does, as against what the window does.
bool esEntradaDelUsuario(QEvent::Type tipo);

// Holds the window still while a batch run works on its one thread: the hourglass cursor,
// every click, key and drop meant for the window swallowed, and, between records, a repaint
// at most every intervaloRepintadoMs so the log pane shows its lines as they come and the
// desktop does not take the program for hung. ocupada stays true for the whole run (the
// window refuses to close meanwhile). Everything is put back however the run ends.
class VentanaOcupada : public QObject {
public:
    static constexpr qint64 intervaloRepintadoMs = 100;

    VentanaOcupada(QWidget &ventana, bool &ocupada);
    ~VentanaOcupada() override;
    VentanaOcupada(const VentanaOcupada &) = delete;
    VentanaOcupada &operator=(const VentanaOcupada &) = delete;

    // Called between two records.
    void entreRegistros();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget &ventana;
    bool &ocupada;
    QElapsedTimer desdeRepintado;
};
