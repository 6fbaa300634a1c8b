#pragma once

#include "registroProcesado.h"

#include <QString>
#include <QtGlobal>

// How many records of a batch run came to what, and the bytes they wrote: the figures that
// the window's status bar and tolvenir-tarea's summary both give.
struct CuentaRegistros {
    void anotar(const RegistroProcesado &registro);
    qint64 documentos() const { return extraidos + reemplazados; }

    qint64 registros = 0;
    qint64 extraidos = 0;
    qint64 reemplazados = 0;
    qint64 noReemplazados = 0;
    qint64 sinDocumento = 0;
    qint64 fallidos = 0;
    qint64 copiados = 0;
    qint64 copiasFallidas = 0;
    qint64 sinCarpeta = 0;
    qint64 bytes = 0;
};

// bytes in MiB with one decimal, as the summaries show them.
QString textoMib(qint64 bytes);
