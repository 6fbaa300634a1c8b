/*
 * Turns the settings into the options of an extraction run and supplies the Spanish texts of its
 * message boxes. The two notice functions choose a text by AvisoExtraccion, one for the single
 * extraction and one for the batch run, and return an empty text for a notice that has no box in
 * that kind of run.
 */
#include "opcionesExtraccion.h"

#include "ajustes.h"

namespace {

QString textoNoEsLob(const QString &nombreCampoDocumento)
{
    // Shared by both notice functions, so the two kinds of run word this notice alike.
    return QStringLiteral("El campo [") + nombreCampoDocumento
           + QStringLiteral("] no es de tipo LOB, RAW, LONGBLOB.");
}

} // namespace

OpcionesExtraccion opcionesDeAjustes(const Ajustes &ajustes)
{
    OpcionesExtraccion opciones;
    opciones.nombreCampoDocumento = ajustes.campoLob;
    opciones.nombreCampoNombre = ajustes.campoNombreDocumento;
    opciones.ruta = ajustes.rutaDestino;
    opciones.reemplazar = ajustes.reemplazar;
    opciones.separar = ajustes.separar;
    // Without separar the two texts stay empty, so values left over in the settings do not reach
    // the run. They are copied as text; nothing here checks that they are numbers.
    if (opciones.separar) {
        opciones.posInicio = ajustes.posInicio;
        opciones.nCaracteres = ajustes.nCaracteres;
    }
    return opciones;
}

QString textoAvisoActual(AvisoExtraccion aviso, const QString &nombreCampoDocumento)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a notice is added.
    switch (aviso) {
    case AvisoExtraccion::ninguno:
        break;
    case AvisoExtraccion::sinDatos:
        return QStringLiteral("No hay datos para extraer. Ejecute una consulta SQL antes de "
                              "extraer el documento.");
    case AvisoExtraccion::noEsLob:
        return textoNoEsLob(nombreCampoDocumento);
    case AvisoExtraccion::sinDocumento:
        return QStringLiteral("El registro seleccinado no tiene documento asociado.");
    }
    return {};
}

QString textoAvisoTodos(AvisoExtraccion aviso, const QString &nombreCampoDocumento)
{
    switch (aviso) {
    case AvisoExtraccion::sinDatos:
        return QStringLiteral("No hay datos para extraer. Ejecute una consulta SQL antes de "
                              "extraer los documentos.");
    case AvisoExtraccion::noEsLob:
        return textoNoEsLob(nombreCampoDocumento);
    // A record without a document has no box in the batch run, so it gives an empty text just like
    // ninguno.
    case AvisoExtraccion::ninguno:
    case AvisoExtraccion::sinDocumento:
        break;
    }
    return {};
}

QString textoConfirmarExtraerTodos()
{
    return QStringLiteral("Se van a extraer todos los documentos de los registros de la consulta "
                          "SQL actual ¿desea continuar con el proceso?");
}

QString textoDetenerParaCerrar()
{
    return QStringLiteral("Hay una extracción en curso. ¿Desea detenerla tras el documento que se "
                          "está escribiendo y cerrar la ventana?");
}

QString textoExtraidoCorrectamente(const QString &rutaDestino)
{
    // Two line breaks: one empty line between the text and the path.
    return QStringLiteral("Se ha extraído correctamente el documento: \n\n") + rutaDestino;
}
