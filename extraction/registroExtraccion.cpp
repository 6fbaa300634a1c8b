/*
 * Encodes the log for its file, as Windows-1252 when every line fits and otherwise wholly as UTF-8
 * with a byte order mark. Both encoders put CR LF between lines and none after the last.
 */
#include "registroExtraccion.h"

#include "textoFichero.h"
#include "textoLog.h"
#include "windows1252.h"

#include <optional>

namespace {

constexpr QByteArrayView saltoGuardado("\r\n");

// Line by line, so a log of a million lines never stands whole as UTF-16.
std::optional<QByteArray> enWindows1252(const TextoLog &texto)
{
    QByteArray salida;
    // Windows-1252 takes one byte per character and UTF-8 at least one, so the UTF-8 size is
    // enough room.
    salida.reserve(texto.bytesUtf8() + saltoGuardado.size() * (texto.numeroLineas() - 1));
    for (qsizetype l = 0; l < texto.numeroLineas(); ++l) {
        if (l > 0)
            salida.append(saltoGuardado);
        const std::optional<QByteArray> linea = codificarWindows1252(texto.linea(l));
        // One line that does not fit discards the work done so far, since a file mixing two
        // encodings could not be read as either.
        if (!linea)
            return std::nullopt;
        salida.append(*linea);
    }
    return salida;
}

QByteArray enUtf8ConMarca(const TextoLog &texto)
{
    QByteArray salida = marcaOrdenUtf8.toByteArray();
    salida.reserve(salida.size() + texto.bytesUtf8() + saltoGuardado.size() * (texto.numeroLineas() - 1));
    for (qsizetype l = 0; l < texto.numeroLineas(); ++l) {
        if (l > 0)
            salida.append(saltoGuardado);
        salida.append(texto.lineaUtf8(l));
    }
    return salida;
}

} // namespace

QByteArray bytesDelLog(const TextoLog &texto)
{
    if (std::optional<QByteArray> bytes = enWindows1252(texto))
        return *std::move(bytes);
    return enUtf8ConMarca(texto);
}

void guardarLog(const QString &ruta, const TextoLog &texto)
{
    escribirFicheroCompleto(ruta, bytesDelLog(texto));
}
