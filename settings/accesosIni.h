#pragma once

#include "rutasPrograma.h"

#include <QString>

// The six settings accessors. Each forms the path of rutas' settings file, opens it, does
// exactly one read or write and releases it. Writes throw std::runtime_error "Unable to write
// to <ruta>".
QString leerCadenaIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                      const QString &defecto);
qint32 leerEnteroIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                     qint32 defecto);
bool leerBooleanoIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                     bool defecto);
void escribirCadenaIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                       const QString &valor);
void escribirEnteroIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                       qint32 valor);
void escribirBooleanoIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                         bool valor);
