#include "accesosIni.h"

#include "enteros.h"
#include "ficheroIni.h"
#include "rutasPrograma.h"

QString leerCadenaIni(const QString &seccion, const QString &clave, const QString &defecto)
{
    return leerValorIni(rutaFicheroIni(), seccion, clave).value_or(defecto);
}

qint32 leerEnteroIni(const QString &seccion, const QString &clave, qint32 defecto)
{
    return convertirTextoEntero(leerCadenaIni(seccion, clave, QString())).value_or(defecto);
}

bool leerBooleanoIni(const QString &seccion, const QString &clave, bool defecto)
{
    return leerEnteroIni(seccion, clave, defecto ? 1 : 0) != 0;
}

void escribirCadenaIni(const QString &seccion, const QString &clave, const QString &valor)
{
    crearCarpetaAjustes();
    escribirValorIni(rutaFicheroIni(), seccion, clave, valor);
}

void escribirEnteroIni(const QString &seccion, const QString &clave, qint32 valor)
{
    escribirCadenaIni(seccion, clave, QString::number(valor));
}

void escribirBooleanoIni(const QString &seccion, const QString &clave, bool valor)
{
    escribirCadenaIni(seccion, clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}
