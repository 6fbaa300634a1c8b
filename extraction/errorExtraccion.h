#pragma once

#include <QString>
#include <stdexcept>

// Errors of the extraction subsystem: what() is UTF-8, as the standard error box expects.
class ErrorExtraccion : public std::runtime_error {
public:
    explicit ErrorExtraccion(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
};
