/*
 * Keeps running totals of a batch, adding each record once by its outcome and separately by what
 * became of its copy.
 */
#include "cuentaRegistros.h"

void CuentaRegistros::anotar(const RegistroProcesado &registro)
{
    ++registros;
    bytes += registro.bytes;
    switch (registro.resultado) {
    case RegistroProcesado::Resultado::extraido:
        ++extraidos;
        break;
    case RegistroProcesado::Resultado::reemplazado:
        ++reemplazados;
        break;
    case RegistroProcesado::Resultado::noReemplazado:
        ++noReemplazados;
        break;
    case RegistroProcesado::Resultado::sinDocumento:
        ++sinDocumento;
        break;
    case RegistroProcesado::Resultado::fallido:
        ++fallidos;
        break;
    }
    switch (registro.copia) {
    case RegistroProcesado::Copia::copiada:
        ++copiados;
        break;
    case RegistroProcesado::Copia::fallida:
        ++copiasFallidas;
        break;
    case RegistroProcesado::Copia::sinCarpeta:
        ++sinCarpeta;
        break;
    // No counter moves here, so the copy figures can add up to less than registros.
    case RegistroProcesado::Copia::noIntentada:
        break;
    }
}

QString textoMib(qint64 bytes)
{
    // The floating-point divisor keeps the fraction: 1572864 bytes give "1.5", where integer
    // division would give 1.
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
}
