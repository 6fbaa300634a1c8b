#pragma once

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
    qint64 registros = 0;
    qint64 documentos = 0;
    qint64 bytesEnCurso = 0;  // of the record in hand, counted as they come
    qint64 bytes = 0;
    qint64 extraidos = 0;
    qint64 reemplazados = 0;
    qint64 noReemplazados = 0;
    qint64 sinDocumento = 0;
    qint64 fallidos = 0;
    qint64 copiados = 0;
    qint64 copiasFallidas = 0;
    qint64 sinCarpeta = 0;
};
