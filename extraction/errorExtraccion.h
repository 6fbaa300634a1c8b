#pragma once

#include <QString>
#include <stdexcept>

// Errors of the extraction subsystem: what() is UTF-8, as the standard error box expects.
class ErrorExtraccion : public std::runtime_error {
public:
    explicit ErrorExtraccion(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
};

// A document was to be written without replacing, and a file came to stand at its path
// after the run had found none there (another run writing into the same folder).
class ErrorFicheroExistente : public ErrorExtraccion {
public:
    using ErrorExtraccion::ErrorExtraccion;
};

// A file could not be made because its folder is not there (any more): nothing of the
// document was read yet.
class ErrorCarpetaNoExiste : public ErrorExtraccion {
public:
    using ErrorExtraccion::ErrorExtraccion;
};
