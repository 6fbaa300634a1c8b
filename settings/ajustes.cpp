/*
 * Moves the program's settings between an Ajustes and the settings file, with the password kept in
 * the protected store instead. Loading and saving name the same sections and keys separately, so a
 * name changed in one function must change in the other. Numbers are text in the struct but pass
 * through the 32-bit conversion in both directions. Each setting is a file operation of its own,
 * so the order of the calls decides what is already on disk when a save throws.
 */
#include "ajustes.h"

#include "accesosIni.h"
#include "almacenContrasena.h"
#include "enteros.h"
#include "ficheroIni.h"
#include "rutasPrograma.h"

#include <QFileInfo>

namespace {

// Section names and the password's key exactly as they stand in the file. Lookup ignores letter
// case but not accents, so turning "Asignación" into "Asignacion" would lose the values already
// saved.
const QString extraerDocumentos = QStringLiteral("Extraer documentos");
const QString bd = QStringLiteral("BD");
const QString asignacionCarpetas = QStringLiteral("Asignación carpetas");
const QString baseDatos = QStringLiteral("Base datos");
const QString claveContrasena = QStringLiteral("Contraseña");

// Passing through the integer gives the box a plain decimal: "$10" in the file comes out as "16",
// and text that is no number as the default.
QString leerEnteroComoTexto(const RutasPrograma &rutas, const QString &seccion,
                            const QString &clave, qint32 defecto)
{
    return QString::number(leerEnteroIni(rutas, seccion, clave, defecto));
}

// The conversion runs before the write, so invalid text throws while the key still has its old
// line.
void escribirTextoEntero(const RutasPrograma &rutas, const QString &seccion, const QString &clave,
                         const QString &texto)
{
    escribirEnteroIni(rutas, seccion, clave, convertirTextoEnteroOError(texto));
}

// The store's entry belongs to the settings file however its folder is reached: through a
// symbolic link it is the same file, and the same entry.
QString claveAlmacen(const RutasPrograma &rutas)
{
    const QString ruta = rutas.rutaFicheroIni();
    const QFileInfo fichero(ruta);
    if (fichero.exists())
        return fichero.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist. Before the first save only the
    // folder is resolved and the name added, which gives the key that the file itself will resolve
    // to once it is created there. If the folder is missing too, the unresolved path is the key.
    const QString carpeta = QFileInfo(fichero.path()).canonicalFilePath();
    return carpeta.isEmpty() ? ruta : carpeta + QLatin1Char('/') + fichero.fileName();
}

QString leerContrasena(const RutasPrograma &rutas)
{
    const QString clave = claveAlmacen(rutas);
    std::optional<QString> guardada = leerContrasenaAlmacen(clave);
    // An entry made before entries were keyed on the resolved path.
    if (!guardada && clave != rutas.rutaFicheroIni())
        guardada = leerContrasenaAlmacen(rutas.rutaFicheroIni());
    // An entry wins over the file even when its text is empty; the file is consulted only when
    // neither lookup gave one.
    if (guardada)
        return *guardada;
    // A plain value left in the file is taken over; the next save moves it to the store.
    return leerCadenaIni(rutas, baseDatos, claveContrasena, QString());
}

// The store comes first and the file's plain line goes only after it has accepted the password, so
// a copy exists throughout. Only the unavailable store is caught here: any other store error
// passes to the caller with the file's plain line untouched.
void guardarContrasena(const RutasPrograma &rutas, const QString &contrasena,
                       const std::function<void(const QString &)> &avisoAlmacen)
{
    try {
        guardarContrasenaAlmacen(claveAlmacen(rutas), contrasena);
    } catch (const ErrorAlmacenNoDisponible &) {
        // Never fall back to writing the settings file, but a plain value the user left there
        // stays while it is the only copy: only an emptied box removes it. An empty password
        // loses nothing, and the plain value itself is not lost, so neither needs a warning.
        if (contrasena.isEmpty()) {
            eliminarClaveIni(rutas.rutaFicheroIni(), baseDatos, claveContrasena);
        } else if (avisoAlmacen
                   && leerValorIni(rutas.rutaFicheroIni(), baseDatos, claveContrasena)
                          != contrasena) {
            // A missing key compares as different from any password, so a file without a plain
            // copy brings the message too.
            avisoAlmacen(QStringLiteral("No se pudo guardar la contraseña: el almacén protegido "
                                        "de contraseñas no está disponible."));
        }
        return;
    }
    eliminarClaveIni(rutas.rutaFicheroIni(), baseDatos, claveContrasena);
}

} // namespace

Ajustes cargarAjustes(const RutasPrograma &rutas)
{
    Ajustes a;
    a.campoLob = leerCadenaIni(rutas, extraerDocumentos, QStringLiteral("Campo LOB"), QString());
    // Despite its name, this key holds the destination folder. Files already saved depend on it,
    // so it has to stay as it is.
    a.rutaDestino = leerCadenaIni(rutas, extraerDocumentos, QStringLiteral("Nombre campo LOB"),
                                  rutas.carpetaDestinoPorDefecto());
    a.campoNombreDocumento = leerCadenaIni(rutas, bd, QStringLiteral("Campo nombre documento"),
                                           QString());
    a.reemplazar = leerBooleanoIni(rutas, extraerDocumentos, QStringLiteral("Reemplazar ficheros"),
                                   false);
    // A 1 under "Duplicados" means without duplicates, the reverse of what the key suggests;
    // saving keeps the same sense.
    a.sinDuplicados = leerBooleanoIni(rutas, asignacionCarpetas, QStringLiteral("Duplicados"),
                                      true);
    a.separar = leerBooleanoIni(rutas, extraerDocumentos, QStringLiteral("Separar documentos"),
                                false);
    a.posInicio = leerEnteroComoTexto(rutas, extraerDocumentos, QStringLiteral("Posición inicial"),
                                      5);
    a.nCaracteres = leerEnteroComoTexto(rutas, extraerDocumentos, QStringLiteral("Nº caracteres"),
                                        2);
    a.usuario = leerCadenaIni(rutas, baseDatos, QStringLiteral("Usuario"), QString());
    a.contrasena = leerContrasena(rutas);
    a.odbc = leerCadenaIni(rutas, baseDatos, QStringLiteral("Nombre ODBC"), QString());
    a.nombreBd = leerCadenaIni(rutas, baseDatos, QStringLiteral("Nombre Base Datos"), QString());
    a.blobSize = leerEnteroComoTexto(rutas, baseDatos, QStringLiteral("Tamaño de caché BLOB"),
                                     100000);
    return a;
}

void guardarAjustes(const RutasPrograma &rutas, const Ajustes &a,
                    const std::function<void(const QString &)> &avisoAlmacen)
{
    escribirCadenaIni(rutas, extraerDocumentos, QStringLiteral("Campo LOB"), a.campoLob);
    escribirCadenaIni(rutas, extraerDocumentos, QStringLiteral("Nombre campo LOB"), a.rutaDestino);
    escribirCadenaIni(rutas, bd, QStringLiteral("Campo nombre documento"), a.campoNombreDocumento);
    escribirBooleanoIni(rutas, extraerDocumentos, QStringLiteral("Reemplazar ficheros"),
                        a.reemplazar);
    escribirBooleanoIni(rutas, asignacionCarpetas, QStringLiteral("Duplicados"), a.sinDuplicados);
    escribirBooleanoIni(rutas, extraerDocumentos, QStringLiteral("Separar documentos"), a.separar);
    // An empty or non-numeric box throws here, when the six settings above are already in the
    // file.
    escribirTextoEntero(rutas, extraerDocumentos, QStringLiteral("Posición inicial"), a.posInicio);
    escribirTextoEntero(rutas, extraerDocumentos, QStringLiteral("Nº caracteres"), a.nCaracteres);
    escribirCadenaIni(rutas, baseDatos, QStringLiteral("Usuario"), a.usuario);
    // If the store refuses the password, the exception skips the three settings below; a store
    // that is merely unavailable does not stop them from being written.
    guardarContrasena(rutas, a.contrasena, avisoAlmacen);
    escribirCadenaIni(rutas, baseDatos, QStringLiteral("Nombre ODBC"), a.odbc);
    escribirCadenaIni(rutas, baseDatos, QStringLiteral("Nombre Base Datos"), a.nombreBd);
    escribirTextoEntero(rutas, baseDatos, QStringLiteral("Tamaño de caché BLOB"), a.blobSize);
}
