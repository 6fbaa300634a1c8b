#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

// Opening a query from the window: the part that waits on the server runs on a thread of its
// own while the window shows the wait pointer and keeps painting. Clicks and keys meant for
// the window are swallowed, except Escape, which cancels the query on the server (as
// closing the window does: cancelar()); the cancel is sent again now and then until the
// server's part ends, since one that arrives between two of the engine's statements is lost.
class EsperaConsultaVentana : public QObject {
public:
    EsperaConsultaVentana(QWidget &ventana, std::function<void()> cancelarEnServidor);
    ~EsperaConsultaVentana() override;
    EsperaConsultaVentana(const EsperaConsultaVentana &) = delete;
    EsperaConsultaVentana &operator=(const EsperaConsultaVentana &) = delete;

    // Runs trabajo and returns when it is over, rethrowing what it threw; once cancelled,
    // its failure becomes "La consulta se ha cancelado."
    void esperar(const std::function<void()> &trabajo);
    void cancelar();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget &ventana;
    std::function<void()> cancelarEnServidor;
    QTimer repeticion;
    bool cancelada = false;
};
