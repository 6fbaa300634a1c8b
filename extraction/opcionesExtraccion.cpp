#include "opcionesExtraccion.h"

namespace {

QString textoNoEsLob(const QString &nombreCampoDocumento)
{
    return QStringLiteral("El campo [") + nombreCampoDocumento
           + QStringLiteral("] no es de tipo LOB, RAW, LONGBLOB.");
}

} // namespace

QString textoAvisoActual(AvisoExtraccion aviso, const QString &nombreCampoDocumento)
{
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

QString textoExtraidoCorrectamente(const QString &rutaDestino)
{
    // Two line breaks: one empty line between the text and the path.
    return QStringLiteral("Se ha extraído correctamente el documento: \n\n") + rutaDestino;
}
