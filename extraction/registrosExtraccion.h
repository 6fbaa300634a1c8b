#pragma once

#include "fuenteTrozos.h"

#include <QString>

// The result set as an extraction reads it, record by record: the caller adapts its own, so
// that the extraction knows no database type.
class RegistrosExtraccion {
public:
    virtual ~RegistrosExtraccion() = default;
    virtual bool activo() const = 0;  // open, with its records
    virtual void primero() = 0;
    virtual void siguiente() = 0;
    virtual bool alFinal() const = 0;
    // The navigation is off while a batch run goes through the records.
    virtual void desactivarControles() = 0;
    virtual void activarControles() = 0;
    // The columns of the current record, by name: each throws the result set's error for a
    // name that is not in the result.
    virtual bool esDocumento(const QString &columna) = 0;  // a large-object column
    virtual bool esNulo(const QString &columna) = 0;
    virtual QString texto(const QString &columna) = 0;
    // The column's value as the file services read it; valid until the record changes.
    virtual const FuenteTrozos &documento(const QString &columna) = 0;
};
