/*
 * Appends log lines in Windows-1252 while they fit it; the first that does not makes pasarAUtf8
 * convert the whole file, and utf8_ then keeps later lines in UTF-8.
 */
#include "ficheroLogTarea.h"

#include "textoFichero.h"

#include <stdexcept>

namespace {
const QByteArray marcaUtf8("\xEF\xBB\xBF");
const QByteArray saltoLinea("\r\n");

std::runtime_error errorCrear(const QString &ruta)
{
    return std::runtime_error(QStringLiteral("Cannot create file %1").arg(ruta).toStdString());
}
} // namespace

FicheroLogTarea::FicheroLogTarea(const QString &ruta) : ruta_(ruta), fichero_(ruta)
{
    abrir();
    if (fichero_.size() > 0) {
        // Read through a second handle, as fichero_ is write-only: a log that already starts with
        // the mark continues in UTF-8.
        QFile lectura(ruta_);
        utf8_ = lectura.open(QIODevice::ReadOnly) && lectura.read(marcaUtf8.size()) == marcaUtf8;
    }
}

void FicheroLogTarea::abrir()
{
    if (!fichero_.open(QIODevice::WriteOnly | QIODevice::Append))
        throw errorCrear(ruta_);
}

void FicheroLogTarea::anadir(const QString &linea)
{
    if (!utf8_ && !cabeEnWindows1252(linea))
        pasarAUtf8();
    QByteArray bytes = utf8_ ? linea.toUtf8() : codificarTexto(linea);
    // An empty log stays empty when converted, so its first line brings the mark.
    if (utf8_ && fichero_.size() == 0)
        bytes.prepend(marcaUtf8);
    bytes += saltoLinea;
    if (fichero_.write(bytes) != bytes.size() || !fichero_.flush())
        throw errorCrear(ruta_);
}

void FicheroLogTarea::pasarAUtf8()
{
    // Closed while the file is rewritten by path; abrir() then resumes appending.
    fichero_.close();
    const QString texto = decodificarTexto(leerFicheroCompleto(ruta_));
    escribirFicheroCompleto(ruta_, texto.isEmpty() ? QByteArray() : marcaUtf8 + texto.toUtf8());
    utf8_ = true;
    abrir();
}
