#include "progresoExtraccion.h"

namespace {

QString mib(qint64 bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
}

QString tiempo(double segundos)
{
    const qint64 s = qint64(segundos);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ProgresoExtraccion::ProgresoExtraccion(std::optional<qint64> total_) : total(total_)
{
    reloj.start();
}

void ProgresoExtraccion::trozoDocumento(const char *, qint64 longitud)
{
    bytesEnCurso += longitud;
}

void ProgresoExtraccion::registroProcesado(const RegistroProcesado &registro)
{
    ++registros;
    bytesEnCurso = 0;
    bytes += registro.bytes;
    switch (registro.resultado) {
    case RegistroProcesado::Resultado::extraido:
        ++extraidos;
        ++documentos;
        break;
    case RegistroProcesado::Resultado::reemplazado:
        ++reemplazados;
        ++documentos;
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
    case RegistroProcesado::Copia::noIntentada:
        break;
    }
}

double ProgresoExtraccion::segundos() const
{
    return qMax<qint64>(reloj.elapsed(), 1) / 1000.0;
}

QString ProgresoExtraccion::textoEnCurso() const
{
    QString porcentaje;
    if (total && *total > 0)
        porcentaje = QStringLiteral(" (%1 %)").arg(qMin<qint64>(100, registros * 100 / *total));
    const double s = segundos();
    const QString texto =
        QStringLiteral("Extrayendo: %1 registros%2, %3 documentos, %4 MiB, %5 registros/s, %6")
            .arg(registros)
            .arg(porcentaje)
            .arg(documentos)
            .arg(mib(bytes + bytesEnCurso))
            .arg(registros / s, 0, 'f', 1)
            .arg(tiempo(s));
    if (paradaPedida)
        return texto + QStringLiteral(" (deteniendo tras el documento en curso)");
    return texto + QStringLiteral(" (Esc para detener)");
}

QString ProgresoExtraccion::textoFinal() const
{
    const double s = segundos();
    QString texto;
    if (paradaPedida)
        texto = QStringLiteral("Detenida tras el registro %1. ").arg(registros);
    return texto
           + QStringLiteral("Resumen: %1 registros en %2 s (%3 registros/s); extraídos: %4, "
                            "reemplazados: %5, no reemplazados: %6, sin documento: %7, "
                            "fallidos: %8; copias hechas: %9, copias fallidas: %10, "
                            "sin carpeta asignada: %11; escritos: %12 MiB")
                 .arg(registros)
                 .arg(s, 0, 'f', 1)
                 .arg(registros / s, 0, 'f', 1)
                 .arg(extraidos)
                 .arg(reemplazados)
                 .arg(noReemplazados)
                 .arg(sinDocumento)
                 .arg(fallidos)
                 .arg(copiados)
                 .arg(copiasFallidas)
                 .arg(sinCarpeta)
                 .arg(mib(bytes));
}
