#include "ajustes.h"

#include "accesosIni.h"
#include "almacenContrasena.h"
#include "enteros.h"
#include "ficheroIni.h"
#include "rutasPrograma.h"

#include <QFileInfo>

namespace {

const QString extraerDocumentos = QStringLiteral("Extraer documentos");
const QString bd = QStringLiteral("BD");
const QString asignacionCarpetas = QStringLiteral("Asignación carpetas");
const QString baseDatos = QStringLiteral("Base datos");
const QString claveContrasena = QStringLiteral("Contraseña");

QString leerEnteroComoTexto(const QString &seccion, const QString &clave, qint32 defecto)
{
    return QString::number(leerEnteroIni(seccion, clave, defecto));
}

void escribirTextoEntero(const QString &seccion, const QString &clave, const QString &texto)
{
    escribirEnteroIni(seccion, clave, convertirTextoEnteroOError(texto));
}

// The store's entry belongs to the settings file however its folder is reached: through a
// symbolic link it is the same file, and the same entry.
QString claveAlmacen()
{
    const QString ruta = rutaFicheroIni();
    const QFileInfo fichero(ruta);
    if (fichero.exists())
        return fichero.canonicalFilePath();
    const QString carpeta = QFileInfo(fichero.path()).canonicalFilePath();
    return carpeta.isEmpty() ? ruta : carpeta + QLatin1Char('/') + fichero.fileName();
}

QString leerContrasena()
{
    const QString clave = claveAlmacen();
    std::optional<QString> guardada = leerContrasenaAlmacen(clave);
    // An entry made before entries were keyed on the resolved path.
    if (!guardada && clave != rutaFicheroIni())
        guardada = leerContrasenaAlmacen(rutaFicheroIni());
    if (guardada)
        return *guardada;
    // A plain value left in the file is taken over; the next save moves it to the store.
    return leerCadenaIni(baseDatos, claveContrasena, QString());
}

void guardarContrasena(const QString &contrasena,
                       const std::function<void(const QString &)> &avisoAlmacen)
{
    try {
        guardarContrasenaAlmacen(claveAlmacen(), contrasena);
    } catch (const ErrorAlmacenNoDisponible &) {
        // Never fall back to writing the settings file, but a plain value the user left there
        // stays while it is the only copy: only an emptied box removes it. An empty password
        // loses nothing, and the plain value itself is not lost, so neither needs a warning.
        if (contrasena.isEmpty()) {
            eliminarClaveIni(rutaFicheroIni(), baseDatos, claveContrasena);
        } else if (avisoAlmacen
                   && leerValorIni(rutaFicheroIni(), baseDatos, claveContrasena) != contrasena) {
            avisoAlmacen(QStringLiteral("No se pudo guardar la contraseña: el almacén protegido "
                                        "de contraseñas no está disponible."));
        }
        return;
    }
    eliminarClaveIni(rutaFicheroIni(), baseDatos, claveContrasena);
}

} // namespace

Ajustes cargarAjustes()
{
    Ajustes a;
    a.campoLob = leerCadenaIni(extraerDocumentos, QStringLiteral("Campo LOB"), QString());
    a.rutaDestino = leerCadenaIni(extraerDocumentos, QStringLiteral("Nombre campo LOB"),
                                  carpetaEjecutable());
    a.campoNombreDocumento = leerCadenaIni(bd, QStringLiteral("Campo nombre documento"), QString());
    a.reemplazar = leerBooleanoIni(extraerDocumentos, QStringLiteral("Reemplazar ficheros"), false);
    a.sinDuplicados = leerBooleanoIni(asignacionCarpetas, QStringLiteral("Duplicados"), true);
    a.separar = leerBooleanoIni(extraerDocumentos, QStringLiteral("Separar documentos"), false);
    a.posInicio = leerEnteroComoTexto(extraerDocumentos, QStringLiteral("Posición inicial"), 5);
    a.nCaracteres = leerEnteroComoTexto(extraerDocumentos, QStringLiteral("Nº caracteres"), 2);
    a.usuario = leerCadenaIni(baseDatos, QStringLiteral("Usuario"), QString());
    a.contrasena = leerContrasena();
    a.odbc = leerCadenaIni(baseDatos, QStringLiteral("Nombre ODBC"), QString());
    a.nombreBd = leerCadenaIni(baseDatos, QStringLiteral("Nombre Base Datos"), QString());
    a.blobSize = leerEnteroComoTexto(baseDatos, QStringLiteral("Tamaño de caché BLOB"), 100000);
    return a;
}

void guardarAjustes(const Ajustes &a, const std::function<void(const QString &)> &avisoAlmacen)
{
    escribirCadenaIni(extraerDocumentos, QStringLiteral("Campo LOB"), a.campoLob);
    escribirCadenaIni(extraerDocumentos, QStringLiteral("Nombre campo LOB"), a.rutaDestino);
    escribirCadenaIni(bd, QStringLiteral("Campo nombre documento"), a.campoNombreDocumento);
    escribirBooleanoIni(extraerDocumentos, QStringLiteral("Reemplazar ficheros"), a.reemplazar);
    escribirBooleanoIni(asignacionCarpetas, QStringLiteral("Duplicados"), a.sinDuplicados);
    escribirBooleanoIni(extraerDocumentos, QStringLiteral("Separar documentos"), a.separar);
    escribirTextoEntero(extraerDocumentos, QStringLiteral("Posición inicial"), a.posInicio);
    escribirTextoEntero(extraerDocumentos, QStringLiteral("Nº caracteres"), a.nCaracteres);
    escribirCadenaIni(baseDatos, QStringLiteral("Usuario"), a.usuario);
    guardarContrasena(a.contrasena, avisoAlmacen);
    escribirCadenaIni(baseDatos, QStringLiteral("Nombre ODBC"), a.odbc);
    escribirCadenaIni(baseDatos, QStringLiteral("Nombre Base Datos"), a.nombreBd);
    escribirTextoEntero(baseDatos, QStringLiteral("Tamaño de caché BLOB"), a.blobSize);
}
