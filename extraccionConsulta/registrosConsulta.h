#pragma once

// The result set handed to the extraction, which reads records through an interface of its
// own and knows no database type: for the window, tolvenir-tarea and their tests, which hold
// both. Header only: neither the database library nor the extraction depends on the other.

#include "consulta.h"
#include "extraccionActual.h"
#include "extraccionTodos.h"
#include "registrosExtraccion.h"

class RegistrosConsulta final : public RegistrosExtraccion {
public:
    explicit RegistrosConsulta(Consulta &consulta) : consulta_(consulta) {}

    bool activo() const override { return consulta_.active(); }
    void primero() override { consulta_.first(); }
    void siguiente() override { consulta_.next(); }
    bool alFinal() const override { return consulta_.eof(); }
    void desactivarControles() override { consulta_.disableControls(); }
    void activarControles() override { consulta_.enableControls(); }
    bool esDocumento(const QString &columna) override { return consulta_.fieldByName(columna).isBlob(); }
    bool esNulo(const QString &columna) override { return consulta_.fieldByName(columna).isNull(); }
    QString texto(const QString &columna) override { return consulta_.fieldByName(columna).asString(); }
    const FuenteTrozos &documento(const QString &columna) override
    {
        trozos_.campo = &consulta_.fieldByName(columna);
        return trozos_;
    }

private:
    struct Trozos final : FuenteTrozos {
        const Campo *campo = nullptr;
        qint64 leerTrozos(const std::function<void(const char *, qint64)> &sumidero) const override
        {
            return campo->leerDocumento(sumidero);
        }
    };

    Consulta &consulta_;
    Trozos trozos_;
};

// The extraction's entry points on a result set.
inline AvisoExtraccion comprobarExtraccionTodos(Consulta &consulta, const OpcionesExtraccion &opciones)
{
    RegistrosConsulta registros(consulta);
    return comprobarExtraccionTodos(registros, opciones);
}

inline qint64 extraerTodos(Consulta &consulta, const OpcionesExtraccion &opciones,
                           const BusquedaCarpeta &carpetaAsignada, ServiciosFicheros &ficheros,
                           const SumideroLineas &anotar, const std::function<void()> &entreRegistros = {},
                           ObservadorExtraccion *observador = nullptr)
{
    RegistrosConsulta registros(consulta);
    return extraerTodos(registros, opciones, carpetaAsignada, ficheros, anotar, entreRegistros,
                        observador);
}

inline ResultadoExtraccionActual extraerDocumentoActual(Consulta &consulta,
                                                        const OpcionesExtraccion &opciones,
                                                        ServiciosFicheros &ficheros)
{
    RegistrosConsulta registros(consulta);
    return extraerDocumentoActual(registros, opciones, ficheros);
}
