#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// The protected password store (Secret Service): one entry per settings file.

class ErrorAlmacenNoDisponible : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// nullopt when there is no entry or the store cannot be reached.
std::optional<QString> leerContrasenaAlmacen(const QString &rutaFicheroIni);
// Replaces the entry's password; an empty one removes the entry. Throws ErrorAlmacenNoDisponible
// when no store can be reached, std::runtime_error when the store refuses.
void guardarContrasenaAlmacen(const QString &rutaFicheroIni, const QString &contrasena);
