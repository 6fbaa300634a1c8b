/*
 * Tallies the records of a run and turns the tally into the lines of the summary. anotar takes the
 * records one by one and only accumulates; in a dry run it also groups destinations, codes and
 * folders for the lists of things to look at. texto changes nothing and reads the clock when
 * called, so it serves a finished run and a stopped one alike. The dry run has its own wording and
 * returns before the lines on rate and bytes.
 */
#include "resumenTarea.h"

#include "nombreDocumento.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <utility>

namespace {

// Whatever is not SIGINT is called TERM: those two are the signals that ask for a stop, while a
// hang-up ends the process without being recorded.
QString nombreSenal(int senal)
{
    return senal == SIGINT ? QStringLiteral("Ctrl+C (SIGINT)") : QStringLiteral("la señal TERM");
}

// The summary names this many failed copies; standard error has every one.
constexpr qsizetype motivosEnResumen = 10;

} // namespace

ResumenTarea::ResumenTarea(bool simulacion, QElapsedTimer reloj,
                           std::function<QString(const QString &)> claveDestino)
    : simulacion_(simulacion), reloj_(reloj), claveDestino_(std::move(claveDestino))
{
}

void ResumenTarea::anotar(const RegistroProcesado &registro)
{
    cuenta_.anotar(registro);
    // A failed copy without a text in errorCopia is left to the counts of cuenta_ and is not
    // listed here.
    if (registro.copia == RegistroProcesado::Copia::fallida && !registro.errorCopia.isEmpty()) {
        // Past the limit a reason is only counted, so copiasConError stays exact: of 13 failures,
        // 10 are kept and 3 are counted as omitted.
        if (motivosCopia_.size() < motivosEnResumen)
            motivosCopia_.append(registro.errorCopia);
        else
            ++motivosCopiaOmitidos_;
    }
    // What follows feeds textoListas, which only the dry run prints; in a real run these
    // containers stay empty.
    if (!simulacion_)
        return;

    if (!registro.destino.isEmpty()) {
        const QString clave = claveDestino_ ? claveDestino_(registro.destino) : registro.destino;
        // An empty list means that this spelling is new, so grafiasPorClave_ gets each spelling
        // once. The reference stays good meanwhile because the append goes to another hash.
        QList<qint64> &registros = registrosPorDestino_[registro.destino];
        if (registros.isEmpty())
            grafiasPorClave_[clave].append(registro.destino);
        registros.append(registro.numero);
        // Equal to 2, not at least 2: the key is listed once, when its second record comes. With
        // one key for A.PDF (records 3 and 9) and a.pdf (record 8), the count reaches 2 at record
        // 8 and 3 at record 9, which adds nothing.
        if (++registrosPorClave_[clave] == 2)
            clavesRepetidas_.append(clave);
    }
    if (!registro.separado)
        return;
    const QString &carpeta = registro.carpetaAsignada;
    // An empty or relative path counts as no assigned folder, and the record is counted under its
    // code.
    if (!QDir::isAbsolutePath(carpeta)) {
        ++codigosSinCarpeta_[registro.codigo];
    } else if (!carpetaExiste_.contains(carpeta)) {
        // The disk is asked once for each folder. The remembered answer also keeps a missing
        // folder from being listed again for every record that points to it.
        const bool existe = QFileInfo(carpeta).isDir();
        carpetaExiste_.insert(carpeta, existe);
        if (!existe)
            carpetasQueFaltan_.append(carpeta);
    }
}

QString ResumenTarea::texto(int senal) const
{
    // At least 1 ms, so that the rates below never divide by zero.
    const double segundos = qMax<qint64>(reloj_.elapsed(), 1) / 1000.0;
    QString t;
    if (senal != 0)
        t += QStringLiteral("Ejecución detenida por %1 tras el registro %2.\n")
                 .arg(nombreSenal(senal))
                 .arg(cuenta_.registros);
    if (simulacion_) {
        t += QStringLiteral("Resumen de la simulación: %1 registros en %2 s\n")
                 .arg(cuenta_.registros)
                 .arg(segundos, 0, 'f', 1);
        t += QStringLiteral("  se extraerían: %1, se reemplazarían: %2, no se reemplazarían: %3, "
                            "sin documento: %4, fallarían: %5\n")
                 .arg(cuenta_.extraidos)
                 .arg(cuenta_.reemplazados)
                 .arg(cuenta_.noReemplazados)
                 .arg(cuenta_.sinDocumento)
                 .arg(cuenta_.fallidos);
        t += QStringLiteral("  se copiarían: %1, copias que fallarían: %2, sin carpeta asignada: %3\n")
                 .arg(cuenta_.copiados)
                 .arg(cuenta_.copiasFallidas)
                 .arg(cuenta_.sinCarpeta);
        return t + textoCopiasConError() + textoListas();
    }
    t += QStringLiteral("Resumen: %1 registros en %2 s (%3 registros/s)\n")
             .arg(cuenta_.registros)
             .arg(segundos, 0, 'f', 1)
             .arg(cuenta_.registros / segundos, 0, 'f', 1);
    t += QStringLiteral("  extraídos: %1, reemplazados: %2, no reemplazados: %3, sin documento: %4, "
                        "fallidos: %5\n")
             .arg(cuenta_.extraidos)
             .arg(cuenta_.reemplazados)
             .arg(cuenta_.noReemplazados)
             .arg(cuenta_.sinDocumento)
             .arg(cuenta_.fallidos);
    t += QStringLiteral("  copias hechas: %1, copias fallidas: %2, sin carpeta asignada: %3\n")
             .arg(cuenta_.copiados)
             .arg(cuenta_.copiasFallidas)
             .arg(cuenta_.sinCarpeta);
    t += QStringLiteral("  escritos: %1 bytes (%2 MiB), %3 MiB/s\n")
             .arg(cuenta_.bytes)
             .arg(textoMib(cuenta_.bytes))
             .arg(cuenta_.bytes / (1024.0 * 1024.0) / segundos, 0, 'f', 1);
    return t + textoCopiasConError();
}

QString ResumenTarea::textoCopiasConError() const
{
    // Without reasons there is no heading either; textoListas likewise leaves out each list that
    // is empty.
    if (motivosCopia_.isEmpty())
        return {};
    QString t = simulacion_ ? QStringLiteral("Copias que no se podrían hacer:\n")
                            : QStringLiteral("Copias que no se pudieron hacer:\n");
    for (const QString &motivo : motivosCopia_)
        t += QStringLiteral("  %1\n").arg(textoVisible(motivo));
    // Only the reasons beyond the first ten are counted here, so the number adds to the lines
    // above.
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
        // One line for each key, with its spellings side by side and the records of each: "A.PDF
        // (registros 3, 9), a.pdf (registro 8)".
        for (const QString &clave : clavesRepetidas_) {
            const QList<QString> grafias = grafiasPorClave_.value(clave);
            QStringList partes;
            for (const QString &destino : grafias) {
                const QList<qint64> registros = registrosPorDestino_.value(destino);
                QStringList numeros;
                for (const qint64 numero : registros)
                    numeros.append(QString::number(numero));
                // All three texts go into one arg call, which replaces the markers in a single
                // pass: a percent sign and digit in a file name is not taken for a marker.
                partes.append(QStringLiteral("%1 (%2 %3)")
                                  .arg(textoVisible(destino),
                                       registros.size() == 1 ? QStringLiteral("registro")
                                                             : QStringLiteral("registros"),
                                       numeros.join(QStringLiteral(", "))));
            }
            // More than one spelling under a key can only come from claveDestino_, so the line
            // explains why names that look different clash.
            t += QStringLiteral("  %1%2\n")
                     .arg(partes.join(QStringLiteral(", ")),
                          grafias.size() > 1 ? QStringLiteral(": un solo fichero en esa unidad, que "
                                                              "no distingue mayúsculas de minúsculas")
                                             : QString());
        }
    }
    if (!codigosSinCarpeta_.isEmpty()) {
        t += QStringLiteral("Códigos sin carpeta asignada:\n");
        // A QMap goes through its keys in order, so the codes come out sorted.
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
