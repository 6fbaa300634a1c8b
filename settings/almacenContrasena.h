#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// The protected password store (Secret Service): one entry per settings file.

class ErrorAlmacenNoDisponible : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Outside a session (no DBUS_SESSION_BUS_ADDRESS, no bus at $XDG_RUNTIME_DIR/bus) sets this
// process's bus address to "disabled:", so that neither GLib nor Qt starts a message bus and a
// keyring daemon that would outlive the program. The store calls it; programs call it first
// thing in main, before any thread reads the environment.
void impedirArranqueBusSesion();

// Why the store cannot be reached, or empty when it can.
QString motivoAlmacenNoDisponible();

// nullopt when there is no entry or the store cannot be reached.
std::optional<QString> leerContrasenaAlmacen(const QString &rutaFicheroIni);
// Replaces the entry's password; an empty one removes the entry. Throws ErrorAlmacenNoDisponible
// when no store can be reached or it has no default collection (creating one would ask the
// user), std::runtime_error when the store refuses.
void guardarContrasenaAlmacen(const QString &rutaFicheroIni, const QString &contrasena);
