#pragma once

#include <QLatin1String>

// A manifest (tolvenir-tarea --manifiesto): a CSV file of one row for every record of a run,
// after a header row of these column names, in this order.
namespace manifiesto {

enum Columna {
    registro,        // the record's number in the result, from 1
    nombre,          // the document file name
    ruta,            // where the document was (or was to be) written
    resultado,       // one of the outcomes below
    bytes,           // bytes written; empty when none were
    sha256,          // of the bytes written, in lower-case hexadecimal; empty when none were
    copia,           // where the copy went (or was to go); empty without an assigned folder
    resultadoCopia,  // copiado, fallido or sin_carpeta; empty when the record failed before
    numeroColumnas
};

inline constexpr QLatin1String nombresColumnas[numeroColumnas] = {
    QLatin1String("registro"), QLatin1String("nombre"),     QLatin1String("ruta"),
    QLatin1String("resultado"), QLatin1String("bytes"),     QLatin1String("sha256"),
    QLatin1String("copia"),     QLatin1String("resultado_copia")};

// Outcomes of a record.
inline constexpr QLatin1String extraido("extraido");
inline constexpr QLatin1String reemplazado("reemplazado");
inline constexpr QLatin1String noReemplazado("no_reemplazado");
inline constexpr QLatin1String sinDocumento("sin_documento");
inline constexpr QLatin1String fallido("fallido");

// Outcomes of its copy into the assigned folder.
inline constexpr QLatin1String copiado("copiado");
inline constexpr QLatin1String copiaFallida("fallido");
inline constexpr QLatin1String sinCarpeta("sin_carpeta");

} // namespace manifiesto
