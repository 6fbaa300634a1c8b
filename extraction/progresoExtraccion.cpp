/*
 * Adds up what a batch run reports and words it as a running status line and a closing summary.
 * Chunks count in bytesEnCurso until their record is noted in cuenta, so the figure also moves
 * during a long document. The clock starts with the object and both texts take their rate from it.
 * A stop request is only a flag, which the run reads through detener().
 */
#include "progresoExtraccion.h"

namespace {

QString tiempo(double segundos)
{
    // Fractions are cut off and minutes do not turn into hours: 125.7 seconds give "2:05", 3700
    // give "61:40".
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
    cuenta.anotar(registro);
    // Without this the record's chunks would be carried over into the next one.
    bytesEnCurso = 0;
}

double ProgresoExtraccion::segundos() const
{
    // At least one millisecond, so that the rates never divide by zero.
    return qMax<qint64>(reloj.elapsed(), 1) / 1000.0;
}

QString ProgresoExtraccion::textoEnCurso() const
{
    QString porcentaje;
    // A total of 0 would divide by zero. The division is whole, so 199 of 200 shows 99, and the
    // limit holds if more records come than announced.
    if (total && *total > 0)
        porcentaje =
            QStringLiteral(" (%1 %)").arg(qMin<qint64>(100, cuenta.registros * 100 / *total));
    const double s = segundos();
    const QString texto =
        QStringLiteral("Extrayendo: %1 registros%2, %3 documentos, %4 MiB, %5 registros/s, %6")
            .arg(cuenta.registros)
            .arg(porcentaje)
            .arg(cuenta.documentos())
            .arg(textoMib(cuenta.bytes + bytesEnCurso))
            .arg(cuenta.registros / s, 0, 'f', 1)
            .arg(tiempo(s));
    if (paradaPedida)
        return texto + QStringLiteral(" (deteniendo tras el documento en curso)");
    return texto + QStringLiteral(" (Esc para detener)");
}

QString ProgresoExtraccion::textoFinal() const
{
    // The clock is not stopped, so a call long after the run would show a longer time and a lower
    // rate.
    const double s = segundos();
    QString texto;
    if (paradaPedida)
        texto = QStringLiteral("Detenida tras el registro %1. ").arg(cuenta.registros);
    // Each arg() fills the lowest marker left, so the calls must keep the order of the numbers.
    return texto
           + QStringLiteral("Resumen: %1 registros en %2 s (%3 registros/s); extraídos: %4, "
                            "reemplazados: %5, no reemplazados: %6, sin documento: %7, "
                            "fallidos: %8; copias hechas: %9, copias fallidas: %10, "
                            "sin carpeta asignada: %11; escritos: %12 MiB")
                 .arg(cuenta.registros)
                 .arg(s, 0, 'f', 1)
                 .arg(cuenta.registros / s, 0, 'f', 1)
                 .arg(cuenta.extraidos)
                 .arg(cuenta.reemplazados)
                 .arg(cuenta.noReemplazados)
                 .arg(cuenta.sinDocumento)
                 .arg(cuenta.fallidos)
                 .arg(cuenta.copiados)
                 .arg(cuenta.copiasFallidas)
                 .arg(cuenta.sinCarpeta)
                 .arg(textoMib(cuenta.bytes));
}
