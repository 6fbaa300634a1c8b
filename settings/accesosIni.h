#pragma once

#include <QString>

// The six settings accessors. Each forms the settings file's path, opens it, does exactly one
// read or write and releases it. Writes throw std::runtime_error "Unable to write to <ruta>".
QString leerCadenaIni(const QString &seccion, const QString &clave, const QString &defecto);
qint32 leerEnteroIni(const QString &seccion, const QString &clave, qint32 defecto);
bool leerBooleanoIni(const QString &seccion, const QString &clave, bool defecto);
void escribirCadenaIni(const QString &seccion, const QString &clave, const QString &valor);
void escribirEnteroIni(const QString &seccion, const QString &clave, qint32 valor);
void escribirBooleanoIni(const QString &seccion, const QString &clave, bool valor);
