/*
 * Typed access to single settings, layered so that numbers and booleans travel as text: the
 * boolean and integer functions end in the string ones, and only those touch the file.
 */
#include "accesosIni.h"

#include "enteros.h"
#include "ficheroIni.h"

QString leerCadenaIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                      const QString &defecto)
{
    return leerValorIni(rutas.rutaFicheroIni(), seccion, clave).value_or(defecto);
}

qint32 leerEnteroIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                     qint32 defecto)
{
    // A missing key yields an empty text, which does not convert, so missing and malformed values
    // both end in defecto.
    return convertirTextoEntero(leerCadenaIni(rutas, seccion, clave, QString())).value_or(defecto);
}

bool leerBooleanoIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                     bool defecto)
{
    // Anything but zero is true, so "-1" and "$1" count too; a word such as "true" does not
    // convert and gives defecto.
    return leerEnteroIni(rutas, seccion, clave, defecto ? 1 : 0) != 0;
}

void escribirCadenaIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                       const QString &valor)
{
    // Goes first because the settings folder may not exist yet at the first save.
    rutas.crearCarpetaAjustes();
    escribirValorIni(rutas.rutaFicheroIni(), seccion, clave, valor);
}

void escribirEnteroIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                       qint32 valor)
{
    escribirCadenaIni(rutas, seccion, clave, QString::number(valor));
}

void escribirBooleanoIni(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                         bool valor)
{
    escribirCadenaIni(rutas, seccion, clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}
