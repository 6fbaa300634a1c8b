#include "textoConsulta.h"

#include "rutasPrograma.h"
#include "textoFichero.h"

#include <QFileInfo>

std::optional<QString> cargarTextoConsulta()
{
    const QString ruta = rutaTextoConsulta();
    if (!QFileInfo::exists(ruta))
        return std::nullopt;
    QString texto = decodificarTexto(leerFicheroCompleto(ruta));
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

void guardarTextoConsulta(const QString &texto)
{
    QString lineas = texto;
    lineas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lineas.replace(u'\r', u'\n');
    lineas.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    crearCarpetaAjustes();
    escribirFicheroCompleto(rutaTextoConsulta(), codificarTexto(lineas));
}
