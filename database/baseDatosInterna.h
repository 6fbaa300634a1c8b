#pragma once

// What the connection keeps for the queries opened on it.

#include "baseDatos.h"
#include "configuracionOdbc.h"
#include "odbc.h"

#include <QStringList>
#include <memory>
#include <vector>

struct BaseDatos::Datos {
    QStringList params;
    QString aliasName;
    QString databaseName;
    bool loginPrompt = true;
    bool readOnly = false;

    std::unique_ptr<ConexionOdbc> conexion;
    std::vector<Consulta *> consultas;  // open on this connection
    bool transaccionManual = false;     // autocommit off: every query ends in a rollback
    QString ordenSoloLectura;           // run again before every query
    bool cualquierOrden = true;         // SQLGetData in any column order
    int sentenciasActivas = 0;          // 0: no limit

    void abrirConexion(const QString &dsn, const QString &usuario, const QString &contrasena,
                       ClaseControlador clase);
    // Before every query: drop what an earlier statement did, renew the read-only guard.
    void prepararEjecucion();
    void deshacerSinErrores() noexcept;
};
