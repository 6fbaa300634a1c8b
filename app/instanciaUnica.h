#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// One window per settings folder: two would each rewrite sql.txt, asignacion.txt and the
// settings file over the other's at their close. The first start holds a lock beside the
// settings (in the user's runtime folder where the settings folder takes no new file) and
// listens on a local socket named after the folder; a later start finds the lock held, asks
// the first one to show its window, and ends. tolvenir-tarea takes no part: a run beside the
// window only reads the settings.
class InstanciaUnica : public QObject {
public:
    explicit InstanciaUnica(const QString &carpetaAjustes);
    ~InstanciaUnica() override;

    // True when this is the only window on the folder; it then answers later starts.
    bool primera() const { return esPrimera; }
    // A later start: asks the first one to show its window. False when it could not be
    // reached (another user's window on a shared folder).
    bool avisarALaPrimera() const;
    // Called in the first one when a later start asks for its window.
    void alPedirVentana(std::function<void()> mostrar);

    // The socket's path for a settings folder.
    static QString rutaSocket(const QString &carpetaAjustes);

private:
    QString socket;
    std::unique_ptr<QLockFile> bloqueo;
    std::unique_ptr<QLocalServer> servidor;
    std::function<void()> mostrarVentana;
    bool esPrimera = false;
};

class QWidget;

// The window asked for by a later start: restored when minimised, raised and activated.
void traerAlFrente(QWidget &ventana);
// A later start: has the first one show its window; where it cannot be reached, says that a
// window is open on the folder. The program's exit status.
int mostrarVentanaAbierta(const InstanciaUnica &instancia, const QString &carpetaAjustes);
