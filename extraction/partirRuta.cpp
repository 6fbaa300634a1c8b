/*
 * Splits paths at their last "/" into folder and last component, with one template serving both
 * bytes and text. The other functions are built on that split.
 */
#include "partirRuta.h"

namespace {

template <typename Ruta>
void partir(const Ruta &ruta, Ruta &carpeta, Ruta &nombre, const Ruta &punto, const Ruta &raiz)
{
    // "/a/b" gives "/a" and "b", "/a" gives "/" and "a". Without a slash barra is -1, so "a" gives
    // "." and the name starts at 0.
    const qsizetype barra = ruta.lastIndexOf(raiz);
    carpeta = barra < 0 ? punto : barra == 0 ? raiz : ruta.left(barra);
    nombre = ruta.mid(barra + 1);
}

} // namespace

void partirRuta(const QByteArray &ruta, QByteArray &carpeta, QByteArray &nombre)
{
    partir(ruta, carpeta, nombre, QByteArrayLiteral("."), QByteArrayLiteral("/"));
}

void partirRuta(const QString &ruta, QString &carpeta, QString &nombre)
{
    partir(ruta, carpeta, nombre, QStringLiteral("."), QStringLiteral("/"));
}

QString carpetaDeRuta(const QString &ruta)
{
    QString carpeta, nombre;
    partirRuta(ruta, carpeta, nombre);
    return carpeta;
}

QString nombreDeRuta(const QString &ruta)
{
    QString carpeta, nombre;
    partirRuta(ruta, carpeta, nombre);
    return nombre;
}

bool subirCarpeta(QByteArray &carpeta)
{
    if (carpeta == "/" || carpeta == ".")
        return false;
    // A separate variable is needed: partir writes the folder before it cuts the name out of ruta,
    // so carpeta cannot be both.
    QByteArray padre, nombre;
    partirRuta(carpeta, padre, nombre);
    carpeta = padre;
    return true;
}
