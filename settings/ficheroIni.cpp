/*
 * Reads and edits INI text as a list of lines. A read decodes the file and looks up one value; a
 * write or removal loads the file again, edits the list and puts the whole text back. The lines
 * are the only state: analizarLinea classifies them afresh at each lookup, so no index has to be
 * kept in step with the edits. A file that cannot be opened simply has no value for a reader,
 * while a writer gets an exception.
 */
#include "ficheroIni.h"

#include "textoFichero.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

bool esBlanco(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n';
}

// The result is a view into the caller's characters and must not outlive them. For text that is
// all blanks the second loop stops at principio and the view is empty.
QStringView recortar(QStringView texto)
{
    qsizetype principio = 0;
    qsizetype fin = texto.size();
    while (principio < fin && esBlanco(texto[principio]))
        ++principio;
    while (fin > principio && esBlanco(texto[fin - 1]))
        --fin;
    return texto.sliced(principio, fin - principio);
}

bool mismoNombre(QStringView a, QStringView b)
{
    return recortar(a).compare(recortar(b), Qt::CaseInsensitive) == 0;
}

// What analizarLinea finds in one line. nombre and valor are views into that line, so they are
// valid only until it is changed or removed.
struct LineaIni {
    enum Tipo { otra, seccion, clave };
    Tipo tipo = otra;
    QStringView nombre;
    QStringView valor;
};

LineaIni analizarLinea(QStringView linea)
{
    const QStringView texto = recortar(linea);
    if (texto.isEmpty() || texto.startsWith(u';'))
        return {};
    if (texto.startsWith(u'[')) {
        // The last "]" closes the name: "[a]b]" is section "a]b", and in "[a] x" whatever follows
        // the bracket is ignored.
        const qsizetype cierre = texto.lastIndexOf(u']');
        if (cierre > 0)
            return {LineaIni::seccion, recortar(texto.sliced(1, cierre - 1)), {}};
        // Without "]" the profile functions take the line as an ordinary one.
    }
    // The first "=" separates, so "a=b=c" is key "a" with value "b=c".
    const qsizetype igual = texto.indexOf(u'=');
    if (igual < 0)
        return {};
    return {LineaIni::clave, recortar(texto.first(igual)), recortar(texto.sliced(igual + 1))};
}

QString valorLeido(QStringView valor)
{
    // The size check keeps a lone quote as a value. Only the outer pair goes, so blanks inside the
    // quotes survive: "' x '" gives " x ".
    if (valor.size() >= 2 && (valor.front() == u'"' || valor.front() == u'\'')
        && valor.back() == valor.front())
        valor = valor.sliced(1, valor.size() - 2);
    if (valor.size() > longitudMaximaValorIni) {
        valor = valor.first(longitudMaximaValorIni);
        // A cut between the two halves of a surrogate pair would leave a broken character, so the
        // first half goes as well and 2046 units remain.
        if (valor.back().isHighSurrogate())
            valor.chop(1);
    }
    return valor.toString();
}

QString lineaClave(const QString &clave, const QString &valor)
{
    return recortar(clave).toString() + u'=' + valor;
}

// The file's text, empty when it does not exist. A file that exists but cannot be read is
// not replaced blindly: that write fails as a refused one.
QString textoParaEscribir(const QString &ruta)
{
    if (!QFileInfo::exists(ruta))
        return QString();
    try {
        return decodificarTexto(leerFicheroCompleto(ruta));
    } catch (const std::runtime_error &) {
        throw ErrorEscrituraFichero(QStringLiteral("Unable to write to %1").arg(ruta).toStdString());
    }
}

void escribirTextoIni(const QString &ruta, const TextoIni &ini)
{
    escribirFicheroCompleto(ruta, codificarTexto(ini.texto()),
                            QStringLiteral("Unable to write to %1"));
}

} // namespace

TextoIni::TextoIni(const QString &texto)
{
    qsizetype principio = 0;
    while (principio < texto.size()) {
        qsizetype fin = principio;
        while (fin < texto.size() && texto[fin] != u'\r' && texto[fin] != u'\n')
            ++fin;
        lineas.append(texto.sliced(principio, fin - principio));
        // CR LF is one break, not two. A break at the end of the text adds no empty line: "a\r\n"
        // gives one line, while "a\n\nb" gives three.
        if (fin < texto.size() && texto[fin] == u'\r' && fin + 1 < texto.size()
            && texto[fin + 1] == u'\n')
            ++fin;
        principio = fin + 1;
    }
}

std::optional<std::pair<qsizetype, qsizetype>> TextoIni::buscarSeccion(const QString &seccion) const
{
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const LineaIni linea = analizarLinea(lineas[i]);
        if (linea.tipo != LineaIni::seccion || !mismoNombre(linea.nombre, seccion))
            continue;
        qsizetype fin = i + 1;
        while (fin < lineas.size() && analizarLinea(lineas[fin]).tipo != LineaIni::seccion)
            ++fin;
        // A section without lines gives an empty range rather than nullopt, so escribir puts the
        // key under the existing header instead of appending a second one.
        return std::pair(i + 1, fin);
    }
    return std::nullopt;
}

// The result is an index into lineas, not an offset within the section; -1 means the key is not
// there.
qsizetype TextoIni::buscarClave(qsizetype principio, qsizetype fin, const QString &clave) const
{
    for (qsizetype i = principio; i < fin; ++i) {
        const LineaIni linea = analizarLinea(lineas[i]);
        if (linea.tipo == LineaIni::clave && mismoNombre(linea.nombre, clave))
            return i;
    }
    return -1;
}

std::optional<QString> TextoIni::valor(const QString &seccion, const QString &clave) const
{
    const auto rango = buscarSeccion(seccion);
    if (!rango)
        return std::nullopt;
    const qsizetype i = buscarClave(rango->first, rango->second, clave);
    if (i < 0)
        return std::nullopt;
    return valorLeido(analizarLinea(lineas[i]).valor);
}

void TextoIni::escribir(const QString &seccion, const QString &clave, const QString &valor)
{
    const auto rango = buscarSeccion(seccion);
    if (!rango) {
        lineas.append(u'[' + recortar(seccion).toString() + u']');
        lineas.append(lineaClave(clave, valor));
        return;
    }
    const auto [principio, fin] = *rango;
    // The line is rebuilt whole, so the key takes the caller's spelling and blanks around "=" go.
    // Only the first match changes, the one that valor reads.
    if (const qsizetype i = buscarClave(principio, fin, clave); i >= 0) {
        lineas[i] = lineaClave(clave, valor);
        return;
    }
    // After the section's last key, so blank lines and comments that lead into the next
    // section stay in front of it.
    qsizetype destino = principio;
    // With the lines "[A]", "x=1", "", "; note", "[B]", section A spans [1, 4) and destino ends at
    // 2, right below "x=1". In a section without keys it stays just below the header.
    for (qsizetype i = principio; i < fin; ++i) {
        if (analizarLinea(lineas[i]).tipo == LineaIni::clave)
            destino = i + 1;
    }
    lineas.insert(destino, lineaClave(clave, valor));
}

bool TextoIni::eliminar(const QString &seccion, const QString &clave)
{
    const auto rango = buscarSeccion(seccion);
    if (!rango)
        return false;
    bool eliminada = false;
    // Every line of the key goes, so that no later duplicate comes to light.
    for (qsizetype i = rango->second - 1; i >= rango->first; --i) {
        const LineaIni linea = analizarLinea(lineas[i]);
        if (linea.tipo == LineaIni::clave && mismoNombre(linea.nombre, clave)) {
            // Going from the last line to the first keeps the indexes still to be visited valid
            // after a removal.
            lineas.removeAt(i);
            eliminada = true;
        }
    }
    return eliminada;
}

QString TextoIni::texto() const
{
    QString resultado;
    // Breaks are not kept as they were: a file with LF endings turns to CR LF throughout at its
    // first write.
    for (const QString &linea : lineas)
        resultado += linea + QStringLiteral("\r\n");
    return resultado;
}

std::optional<QString> leerValorIni(const QString &ruta, const QString &seccion,
                                    const QString &clave)
{
    QFile fichero(ruta);
    if (!fichero.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TextoIni(decodificarTexto(fichero.readAll())).valor(seccion, clave);
}

void escribirValorIni(const QString &ruta, const QString &seccion, const QString &clave,
                      const QString &valor)
{
    // Loading the file for each write keeps changes made to it since the previous one. If it
    // exists but cannot be read, this throws before anything is written.
    TextoIni ini(textoParaEscribir(ruta));
    ini.escribir(seccion, clave, valor);
    escribirTextoIni(ruta, ini);
}

bool eliminarClaveIni(const QString &ruta, const QString &seccion, const QString &clave)
{
    TextoIni ini(textoParaEscribir(ruta));
    // Returning before the write leaves the file untouched, its line breaks included.
    if (!ini.eliminar(seccion, clave))
        return false;
    escribirTextoIni(ruta, ini);
    return true;
}
