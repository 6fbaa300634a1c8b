#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// A click, key, wheel, touch or drop: what the user does, as against what the window does.
bool esEntradaDelUsuario(QEvent::Type tipo);

// Holds the window still while a batch run works on its one thread, between its records
// (the run itself never waits on the event loop, so no file is ever left half written by an
// event): the busy cursor, every control but the free ones disabled, their input and every
// other click, key and drop meant for the window swallowed, except Escape, which asks the run
// to stop. Between records, at most every intervaloRepintadoMs, the window handles its events:
// it repaints, the free controls (the page tabs, the log pane) take the user's clicks and
// scrolling, a close is asked about, and alRepintar shows the progress. ocupada stays true for
// the whole run. Everything is put back however the run ends.
class VentanaOcupada : public QObject {
public:
    static constexpr qint64 intervaloRepintadoMs = 100;

    struct Controles {
        QList<QWidget *> desactivados;  // their state before the run is put back after it
        QList<QWidget *> libres;        // they and what they hold take input meanwhile
    };

    VentanaOcupada(QWidget &ventana, bool &ocupada, Controles controles,
                   std::function<void()> pedirParada, std::function<void()> alRepintar);
    ~VentanaOcupada() override;
    VentanaOcupada(const VentanaOcupada &) = delete;
    VentanaOcupada &operator=(const VentanaOcupada &) = delete;

    // Called between two records.
    void entreRegistros();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool esLibre(const QWidget *control) const;

    QWidget &ventana;
    bool &ocupada;
    QList<QPointer<QWidget>> activosAntes;
    QList<QWidget *> libres;
    std::function<void()> pedirParada;
    std::function<void()> alRepintar;
    QElapsedTimer desdeRepintado;
};
