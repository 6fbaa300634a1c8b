#pragma once

#include "cuentaRegistros.h"
#include "registroProcesado.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The summary of a run for standard error: how many records came to what, the copies, the
// bytes, the time and the rate. For a dry run, in the conditional, and with what deserves a
// look before the real one: names that more than one record writes, slice codes without an
// assigned folder, assigned folders that are not there.
class ResumenTarea {
public:
    // reloj: started when the run began, before the connection: its time and rate count the
    // connection and the query too. claveDestino: how the run's file services tell one file
    // from another (A.PDF and a.pdf are one on exFAT); asked only while records are noted.
    // Without it, by exact spelling.
    ResumenTarea(bool simulacion, QElapsedTimer reloj,
                 std::function<QString(const QString &)> claveDestino = {});
    void anotar(const RegistroProcesado &registro);
    // The summary's lines, each ended by a line break; senal, when not 0, stopped the run.
    QString texto(int senal) const;
    // Bytes of the documents written so far.
    qint64 bytes() const { return cuenta_.bytes; }
    // Copies that failed for another reason than a file standing at their path.
    qint64 copiasConError() const { return motivosCopia_.size() + motivosCopiaOmitidos_; }

private:
    QString textoListas() const;
    QString textoCopiasConError() const;

    bool simulacion_;
    QElapsedTimer reloj_;
    CuentaRegistros cuenta_;
    QStringList motivosCopia_;  // the first few
    qint64 motivosCopiaOmitidos_ = 0;
    // Dry run only.
    std::function<QString(const QString &)> claveDestino_;
    QHash<QString, QList<qint64>> registrosPorDestino_;   // by spelling
    QHash<QString, QList<QString>> grafiasPorClave_;      // in the order they come
    QHash<QString, qint64> registrosPorClave_;
    QList<QString> clavesRepetidas_;        // in the order they repeat first
    QMap<QString, qint64> codigosSinCarpeta_;
    QHash<QString, bool> carpetaExiste_;
    QList<QString> carpetasQueFaltan_;
};
