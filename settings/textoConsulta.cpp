/*
 * Loads and saves the SQL text of the query, with "\n" between lines in memory and CR LF on disk;
 * textoFichero handles the bytes and their encoding.
 */
#include "textoConsulta.h"

#include "textoFichero.h"

#include <QFileInfo>

std::optional<QString> cargarTextoConsulta(const RutasPrograma &rutas)
{
    const QString ruta = rutas.rutaTextoConsulta();
    if (!QFileInfo::exists(ruta))
        return std::nullopt;
    QString texto = decodificarTexto(leerFicheroCompleto(ruta));
    // Pairs go before lone CRs, or each CR LF would become two line breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

void guardarTextoConsulta(const RutasPrograma &rutas, const QString &texto)
{
    QString lineas = texto;
    // Reducing every break to "\n" first keeps an existing CR LF from growing into CR CR LF.
    lineas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lineas.replace(u'\r', u'\n');
    lineas.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    rutas.crearCarpetaAjustes();
    escribirFicheroCompleto(rutas.rutaTextoConsulta(), codificarTexto(lineas));
}
