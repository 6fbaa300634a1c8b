#pragma once

#include "baseDatos.h"
#include "comun/motoresPrueba.h"
#include "configuracionOdbc.h"
#include "odbc/motorOdbc.h"

// How a connection of motor opens its engine: the ODBC engine built directly when motor
// asks for it, else the one the server needs (empty).
inline AperturaMotorBd aperturaDe(const Motor &motor)
{
    if (!motor.odbc)
        return {};
    return [](const QString &dsn, const ConfiguracionDsn &configuracion, const QString &usuario,
              const QString &contrasena) {
        return abrirMotorOdbc(dsn, usuario, contrasena, configuracion.clase);
    };
}
