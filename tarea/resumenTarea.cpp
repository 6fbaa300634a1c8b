#include "resumenTarea.h"

#include "nombreDocumento.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <utility>

namespace {

QString nombreSenal(int senal)
{
    return senal == SIGINT ? QStringLiteral("Ctrl+C (SIGINT)") : QStringLiteral("la señal TERM");
}

// The summary names this many failed copies; standard error has every one.
constexpr qsizetype motivosEnResumen = 10;

QString mib(qint64 bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

ResumenTarea::ResumenTarea(bool simulacion, QElapsedTimer reloj,
                           std::function<QString(const QString &)> claveDestino)
    : simulacion_(simulacion), reloj_(reloj), claveDestino_(std::move(claveDestino))
{
}

void ResumenTarea::anotar(const RegistroProcesado &registro)
{
    ++registros_;
    switch (registro.resultado) {
    case RegistroProcesado::Resultado::extraido:
        ++extraidos_;
        break;
    case RegistroProcesado::Resultado::reemplazado:
        ++reemplazados_;
        break;
    case RegistroProcesado::Resultado::noReemplazado:
        ++noReemplazados_;
        break;
    case RegistroProcesado::Resultado::sinDocumento:
        ++sinDocumento_;
        break;
    case RegistroProcesado::Resultado::fallido:
        ++fallidos_;
        break;
    }
    switch (registro.copia) {
    case RegistroProcesado::Copia::copiada:
        ++copiados_;
        break;
    case RegistroProcesado::Copia::fallida:
        ++copiasFallidas_;
        if (registro.errorCopia.isEmpty())
            break;
        if (motivosCopia_.size() < motivosEnResumen)
            motivosCopia_.append(registro.errorCopia);
        else
            ++motivosCopiaOmitidos_;
        break;
    case RegistroProcesado::Copia::sinCarpeta:
        ++sinCarpeta_;
        break;
    case RegistroProcesado::Copia::noIntentada:
        break;
    }
    bytes_ += registro.bytes;
    if (!simulacion_)
        return;

    if (!registro.destino.isEmpty()) {
        const QString clave = claveDestino_ ? claveDestino_(registro.destino) : registro.destino;
        QList<qint64> &registros = registrosPorDestino_[registro.destino];
        if (registros.isEmpty())
            grafiasPorClave_[clave].append(registro.destino);
        registros.append(registro.numero);
        if (++registrosPorClave_[clave] == 2)
            clavesRepetidas_.append(clave);
    }
    if (!registro.separado)
        return;
    const QString &carpeta = registro.carpetaAsignada;
    if (!QDir::isAbsolutePath(carpeta)) {
        ++codigosSinCarpeta_[registro.codigo];
    } else if (!carpetaExiste_.contains(carpeta)) {
        const bool existe = QFileInfo(carpeta).isDir();
        carpetaExiste_.insert(carpeta, existe);
        if (!existe)
            carpetasQueFaltan_.append(carpeta);
    }
}

QString ResumenTarea::texto(int senal) const
{
    const double segundos = qMax<qint64>(reloj_.elapsed(), 1) / 1000.0;
    QString t;
    if (senal != 0)
        t += QStringLiteral("Ejecución detenida por %1 tras el registro %2.\n")
                 .arg(nombreSenal(senal))
                 .arg(registros_);
    if (simulacion_) {
        t += QStringLiteral("Resumen de la simulación: %1 registros en %2 s\n")
                 .arg(registros_)
                 .arg(segundos, 0, 'f', 1);
        t += QStringLiteral("  se extraerían: %1, se reemplazarían: %2, no se reemplazarían: %3, "
                            "sin documento: %4, fallarían: %5\n")
                 .arg(extraidos_)
                 .arg(reemplazados_)
                 .arg(noReemplazados_)
                 .arg(sinDocumento_)
                 .arg(fallidos_);
        t += QStringLiteral("  se copiarían: %1, copias que fallarían: %2, sin carpeta asignada: %3\n")
                 .arg(copiados_)
                 .arg(copiasFallidas_)
                 .arg(sinCarpeta_);
        return t + textoCopiasConError() + textoListas();
    }
    t += QStringLiteral("Resumen: %1 registros en %2 s (%3 registros/s)\n")
             .arg(registros_)
             .arg(segundos, 0, 'f', 1)
             .arg(registros_ / segundos, 0, 'f', 1);
    t += QStringLiteral("  extraídos: %1, reemplazados: %2, no reemplazados: %3, sin documento: %4, "
                        "fallidos: %5\n")
             .arg(extraidos_)
             .arg(reemplazados_)
             .arg(noReemplazados_)
             .arg(sinDocumento_)
             .arg(fallidos_);
    t += QStringLiteral("  copias hechas: %1, copias fallidas: %2, sin carpeta asignada: %3\n")
             .arg(copiados_)
             .arg(copiasFallidas_)
             .arg(sinCarpeta_);
    t += QStringLiteral("  escritos: %1 bytes (%2 MiB), %3 MiB/s\n")
             .arg(bytes_)
             .arg(mib(bytes_))
             .arg(bytes_ / (1024.0 * 1024.0) / segundos, 0, 'f', 1);
    return t + textoCopiasConError();
}

QString ResumenTarea::textoCopiasConError() const
{
    if (motivosCopia_.isEmpty())
        return {};
    QString t = simulacion_ ? QStringLiteral("Copias que no se podrían hacer:\n")
                            : QStringLiteral("Copias que no se pudieron hacer:\n");
    for (const QString &motivo : motivosCopia_)
        t += QStringLiteral("  %1\n").arg(textoVisible(motivo));
    if (motivosCopiaOmitidos_ > 0)
        t += QStringLiteral("  y %1 más (cada una en su línea \"Error al copiar\" de arriba)\n")
                 .arg(motivosCopiaOmitidos_);
    return t;
}

QString ResumenTarea::textoListas() const
{
    QString t;
    if (!clavesRepetidas_.isEmpty()) {
        t += QStringLiteral("Nombres repetidos (un registro posterior reemplazaría o dejaría sin "
                            "escribir el fichero de uno anterior):\n");
        for (const QString &clave : clavesRepetidas_) {
            const QList<QString> grafias = grafiasPorClave_.value(clave);
            QStringList partes;
            for (const QString &destino : grafias) {
                const QList<qint64> registros = registrosPorDestino_.value(destino);
                QStringList numeros;
                for (const qint64 numero : registros)
                    numeros.append(QString::number(numero));
                partes.append(QStringLiteral("%1 (%2 %3)")
                                  .arg(textoVisible(destino),
                                       registros.size() == 1 ? QStringLiteral("registro")
                                                             : QStringLiteral("registros"),
                                       numeros.join(QStringLiteral(", "))));
            }
            t += QStringLiteral("  %1%2\n")
                     .arg(partes.join(QStringLiteral(", ")),
                          grafias.size() > 1 ? QStringLiteral(": un solo fichero en esa unidad, que "
                                                              "no distingue mayúsculas de minúsculas")
                                             : QString());
        }
    }
    if (!codigosSinCarpeta_.isEmpty()) {
        t += QStringLiteral("Códigos sin carpeta asignada:\n");
        for (auto i = codigosSinCarpeta_.cbegin(); i != codigosSinCarpeta_.cend(); ++i)
            t += QStringLiteral("  \"%1\" (%2 %3)\n")
                     .arg(textoVisible(i.key()))
                     .arg(i.value())
                     .arg(i.value() == 1 ? QStringLiteral("registro") : QStringLiteral("registros"));
    }
    if (!carpetasQueFaltan_.isEmpty()) {
        t += QStringLiteral("Carpetas asignadas que no existen:\n");
        for (const QString &carpeta : carpetasQueFaltan_)
            t += QStringLiteral("  %1\n").arg(textoVisible(carpeta));
    }
    return t;
}
