#pragma once

// The result set handed to the extraction, which reads records through an interface of its
// own and knows no database type: for the window, tolvenir-tarea and their tests, which hold
// both. Header only: neither the database library nor the extraction depends on the other.

#include "consulta.h"
#include "extraccionActual.h"
#include "extraccionTodos.h"
#include "registrosExtraccion.h"

#include <stdexcept>

class RegistrosConsulta final : public RegistrosExtraccion {
public:
    RegistrosConsulta(Consulta &consulta, const OpcionesExtraccion &opciones)
        : consulta_(consulta), opciones_(opciones)
    {
    }

    bool activo() const override { return consulta_.active(); }
    void primero() override { consulta_.first(); }
    void siguiente() override { consulta_.next(); }
    bool alFinal() const override { return consulta_.eof(); }
    void desactivarControles() override { consulta_.disableControls(); }
    void activarControles() override { consulta_.enableControls(); }
    bool esDocumento(const QString &columna) override { return campo(columna).isBlob(); }
    bool esNulo(const QString &columna) override { return campo(columna).isNull(); }
    QString texto(const QString &columna) override { return campo(columna).asString(); }
    const FuenteTrozos &documento(const QString &columna) override
    {
        trozos_.campo = &campo(columna);
        return trozos_;
    }

private:
    // The result set's own error for a missing column, then which box named it and what the
    // result has instead.
    Campo &campo(const QString &columna)
    {
        try {
            return consulta_.fieldByName(columna);
        } catch (const std::exception &error) {
            QStringList columnas;
            for (int i = 0; i < consulta_.numeroCampos(); ++i)
                columnas.append(consulta_.campo(i).nombre());
            if (columnas.contains(columna, Qt::CaseInsensitive))
                throw;
            throw std::runtime_error((QString::fromUtf8(error.what()) + QLatin1Char('\n')
                                      + textoCausaCampoNoEncontrado(columna, opciones_, columnas))
                                         .toStdString());
        }
    }

    struct Trozos final : FuenteTrozos {
        const Campo *campo = nullptr;
        qint64 leerTrozos(const std::function<void(const char *, qint64)> &sumidero) const override
        {
            return campo->leerDocumento(sumidero);
        }
    };

    Consulta &consulta_;
    const OpcionesExtraccion &opciones_;
    Trozos trozos_;
};

// The extraction's entry points on a result set.
inline AvisoExtraccion comprobarExtraccionTodos(Consulta &consulta, const OpcionesExtraccion &opciones)
{
    RegistrosConsulta registros(consulta, opciones);
    return comprobarExtraccionTodos(registros, opciones);
}

inline qint64 extraerTodos(Consulta &consulta, const OpcionesExtraccion &opciones,
                           const BusquedaCarpeta &carpetaAsignada, ServiciosFicheros &ficheros,
                           const SumideroLineas &anotar, const std::function<void()> &entreRegistros = {},
                           ObservadorExtraccion *observador = nullptr)
{
    RegistrosConsulta registros(consulta, opciones);
    return extraerTodos(registros, opciones, carpetaAsignada, ficheros, anotar, entreRegistros,
                        observador);
}

inline ResultadoExtraccionActual extraerDocumentoActual(Consulta &consulta,
                                                        const OpcionesExtraccion &opciones,
                                                        ServiciosFicheros &ficheros)
{
    RegistrosConsulta registros(consulta, opciones);
    return extraerDocumentoActual(registros, opciones, ficheros);
}
