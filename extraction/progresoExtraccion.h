#pragma once

#include "cuentaRegistros.h"
#include "registroProcesado.h"

#include <QElapsedTimer>
#include <QString>
#include <optional>

// Follows a batch run for the window's status bar: what came of the records so far, the
// bytes written, the rate and the time, and a stop asked for by the user, which ends the run
// after the record in hand. The run's report lines are not its business.
class ProgresoExtraccion final : public ObservadorExtraccion {
public:
    // total: the result's number of rows when the result set knows it without reading it
    // again; the progress then shows a percentage.
    explicit ProgresoExtraccion(std::optional<qint64> total = std::nullopt);

    void trozoDocumento(const char *datos, qint64 longitud) override;
    void registroProcesado(const RegistroProcesado &registro) override;
    bool detener() override { return paradaPedida; }

    void pedirParada() { paradaPedida = true; }
    bool parada() const { return paradaPedida; }

    // While the run goes: records, documents, bytes, rate and time, and how to stop it.
    QString textoEnCurso() const;
    // Once it has ended: what came of the records, as tolvenir-tarea's summary says it.
    QString textoFinal() const;

private:
    double segundos() const;

    QElapsedTimer reloj;
    std::optional<qint64> total;
    bool paradaPedida = false;
    CuentaRegistros cuenta;
    qint64 bytesEnCurso = 0;  // of the record in hand, counted as they come
};
