#pragma once

#include <QString>
#include <optional>
#include <utility>

// Every modal box and file dialog of the window goes through this interface, so the GUI tests
// can answer them from a queue instead of blocking on a real dialog.

enum class TipoMensaje { Warning, Information };

class Dialogos {
public:
    virtual ~Dialogos() = default;

    // The standard error box ("Tolvenir", stop icon, "OK"). The text arrives as it is shown:
    // the window has already applied textoCajaError().
    virtual void error(const QString &texto) = 0;

    // The standard error box of a close that could not write a file of the program's own,
    // with a second button "Cerrar sin guardar": nothing in the window can make the file
    // writable. "OK" stays the default and Escape's answer; true only when the user chose to
    // close without saving.
    virtual bool errorAlCerrar(const QString &texto) = 0;

    // Warning or information box with the single button "OK".
    virtual void mensaje(TipoMensaje tipo, const QString &texto) = 0;

    // Confirmation box with "&Yes" (default) and "&No" (Escape); true only for "&Yes".
    virtual bool pregunta(const QString &texto) = 0;

    // File dialogs. filtro is written "description|mask|description|mask" (masks separated
    // by ";"); indiceFiltro is the 1-based selected choice, updated when a file is chosen.
    // An empty result means the dialog was cancelled.
    virtual QString abrirFichero(const QString &titulo, const QString &filtro, int &indiceFiltro,
                                 const QString &ficheroInicial) = 0;
    // No title of its own, no default extension, no question when the file exists.
    virtual QString guardarFichero(const QString &filtro, int &indiceFiltro,
                                   const QString &nombrePropuesto) = 0;
    virtual QString elegirCarpeta(const QString &inicial) = 0;

    // The input box ("OK" / "Cancel"); nullopt when cancelled.
    virtual std::optional<QString> pedirTexto(const QString &titulo, const QString &etiqueta,
                                              const QString &defecto) = 0;

    // The "Database Login" dialog; user name first, password second; nullopt when cancelled.
    virtual std::optional<std::pair<QString, QString>> login(const QString &nombreBd,
                                                             const QString &usuarioInicial) = 0;
};

// Text of the standard error box: the message, with a "." appended when its last character
// comes after "." in character order (letters and digits do).
QString textoCajaError(const QString &mensaje);
