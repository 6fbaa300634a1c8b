/*
 * Keeps a text as UTF-8 lines in pieces, beside two tables that run parallel to them: each piece's
 * first line and its UTF-16 offset. Lookups search a table by halves for the piece, then index or
 * walk the lines inside it. An edit rebuilds the pieces it touches and renumbers from there on,
 * while an append fills the last piece or opens another. Both must keep the tables, the byte total
 * and the one decoded line in step with the pieces.
 */
#include "textoLog.h"

#include <algorithm>

namespace {

bool esSalto(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
           || c == QChar::LineSeparator;
}

// The lines of texto: always one at least.
QList<QStringView> dividirEnLineas(QStringView texto)
{
    // The parts are views into texto, so they hold only while it lives. A break at the end gives a
    // last empty part: "a\r\n" becomes "a" and "".
    QList<QStringView> partes;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (!esSalto(texto[i]))
            continue;
        partes.append(texto.sliced(inicio, i - inicio));
        // CR LF is one break: the LF is skipped here, or it would add an empty line.
        if (texto[i] == QLatin1Char('\r') && i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    partes.append(texto.sliced(inicio));
    return partes;
}

// What fromUtf8 would make of valid UTF-8, without decoding: a unit for each lead byte and
// two for those of four bytes.
qsizetype unidadesUtf16(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (const char c : utf8) {
        const auto b = uchar(c);
        // Continuation bytes (10xxxxxx) count nothing. "é" (C3 A9) gives 1; a character led by F0
        // gives 1 + 1, its surrogate pair.
        n += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    return n;
}

} // namespace

QByteArrayView TextoLog::Trozo::linea(size_t j) const
{
    // A line ends where the next starts, or at the end of the bytes for the last. The view
    // returned holds only until bytes changes.
    const qsizetype fin = j + 1 < inicios.size() ? inicios[j + 1] : bytes.size();
    return QByteArrayView(bytes).sliced(inicios[j], fin - inicios[j]);
}

void TextoLog::Trozo::anadir(QByteArrayView linea)
{
    // The start is noted before the bytes go in, while the size is still the place of the new
    // line.
    inicios.push_back(quint32(bytes.size()));
    bytes.append(linea);
    masLarga = std::max(masLarga, linea.size());
    unidades += unidadesUtf16(linea);
}

void TextoLog::Trozo::cerrar()
{
    // Gives back the room reserved for lines that did not come.
    bytes.squeeze();
    inicios.shrink_to_fit();
}

// Packs lines into new pieces of about tamano bytes.
class TextoLog::Empaquetador {
public:
    explicit Empaquetador(qsizetype tamano) : tamano(tamano) {}
    void anadir(QByteArrayView linea)
    {
        // A line is never split: one longer than tamano gets a piece to itself, which then exceeds
        // it.
        if (trozos.empty() || (!trozos.back().inicios.empty() && trozos.back().bytes.size() + linea.size() > tamano)) {
            if (!trozos.empty())
                trozos.back().cerrar();
            trozos.emplace_back();
            trozos.back().bytes.reserve(std::max(tamano, linea.size()));
        }
        trozos.back().anadir(linea);
    }
    std::vector<Trozo> terminar()
    {
        // Needs one line added before, as there is no piece until then; the packer is spent
        // afterwards.
        trozos.back().cerrar();
        return std::move(trozos);
    }

private:
    qsizetype tamano;
    std::vector<Trozo> trozos;
};

TextoLog::TextoLog(qsizetype tamanoTrozo) : tamanoTrozo(tamanoTrozo)
{
    // The one empty line that an empty text has, so back() is valid everywhere from here on.
    trozos.emplace_back();
    trozos.back().anadir({});
    primeraLinea.push_back(0);
    inicioUtf16.push_back(0);
}

std::pair<size_t, size_t> TextoLog::ubicar(qsizetype linea) const
{
    const auto siguiente = std::upper_bound(primeraLinea.begin(), primeraLinea.end(), linea);
    const size_t t = size_t(siguiente - primeraLinea.begin()) - 1;
    return {t, size_t(linea - primeraLinea[t])};
}

QByteArrayView TextoLog::lineaUtf8(qsizetype i) const
{
    const auto [t, j] = ubicar(i);
    return trozos[t].linea(j);
}

QString TextoLog::linea(qsizetype i) const
{
    // -1 is no line, so it marks the cache as empty; whatever changes the lines sets it. The cache
    // is written even from const methods.
    if (i != lineaDecodificada) {
        textoDecodificado = QString::fromUtf8(lineaUtf8(i));
        lineaDecodificada = i;
    }
    return textoDecodificado;
}

qsizetype TextoLog::lineaMasLarga() const
{
    const auto t = std::max_element(trozos.begin(), trozos.end(),
                                    [](const Trozo &a, const Trozo &b) { return a.masLarga < b.masLarga; });
    // The loop has no bound of its own: it ends because masLarga is exactly the size of some line
    // in the piece.
    for (size_t j = 0;; ++j)
        if (t->linea(j).size() == t->masLarga)
            return primeraLinea[size_t(t - trozos.begin())] + qsizetype(j);
}

PosicionTexto TextoLog::fin() const
{
    const qsizetype ultima = numeroLineas() - 1;
    return {ultima, linea(ultima).size()};
}

qsizetype TextoLog::longitudUtf16() const
{
    const Trozo &ultimo = trozos.back();
    // Every line but the last of the text has one break, hence the - 1.
    return inicioUtf16.back() + ultimo.unidades + qsizetype(ultimo.inicios.size()) - 1;
}

qsizetype TextoLog::desplazamiento(PosicionTexto p) const
{
    const auto [t, j] = ubicar(p.linea);
    qsizetype resultado = inicioUtf16[t];
    // The + 1 is the line's break.
    for (size_t k = 0; k < j; ++k)
        resultado += unidadesUtf16(trozos[t].linea(k)) + 1;
    return resultado + p.columna;
}

PosicionTexto TextoLog::posicionEn(qsizetype desplazamiento) const
{
    desplazamiento = std::clamp<qsizetype>(desplazamiento, 0, longitudUtf16());
    const size_t t = size_t(std::upper_bound(inicioUtf16.begin(), inicioUtf16.end(), desplazamiento)
                            - inicioUtf16.begin()) - 1;
    const Trozo &trozo = trozos[t];
    qsizetype resto = desplazamiento - inicioUtf16[t];
    for (size_t j = 0;; ++j) {
        const qsizetype largo = unidadesUtf16(trozo.linea(j));
        if (resto <= largo || j + 1 == trozo.inicios.size())
            return {primeraLinea[t] + qsizetype(j), std::min(resto, largo)};
        resto -= largo + 1;
    }
}

QString TextoLog::texto(PosicionTexto desde, PosicionTexto hasta) const
{
    if (desde == hasta)
        return QString();
    if (desde.linea == hasta.linea)
        return linea(desde.linea).sliced(desde.columna, hasta.columna - desde.columna);
    QString resultado = linea(desde.linea).sliced(desde.columna);
    for (qsizetype l = desde.linea + 1; l < hasta.linea; ++l)
        resultado += QLatin1Char('\n') + linea(l);
    return resultado + QLatin1Char('\n') + linea(hasta.linea).first(hasta.columna);
}

PosicionTexto TextoLog::reemplazar(PosicionTexto desde, PosicionTexto hasta, QStringView texto)
{
    const QString primera = linea(desde.linea);
    const QString ultima = desde.linea == hasta.linea ? primera : linea(hasta.linea);
    const QList<QStringView> partes = dividirEnLineas(texto);
    QList<QByteArray> nuevas;
    nuevas.reserve(partes.size());
    for (const QStringView parte : partes)
        nuevas.append(parte.toUtf8());
    nuevas.first().prepend(QStringView(primera).first(desde.columna).toUtf8());
    const PosicionTexto finInsertado{desde.linea + partes.size() - 1,
                                     (partes.size() == 1 ? desde.columna : 0) + partes.last().size()};
    nuevas.last().append(QStringView(ultima).sliced(hasta.columna).toUtf8());
    reemplazarLineas(desde.linea, hasta.linea + 1, nuevas);
    return finInsertado;
}

// Replaces the lines from desde up to but not including hasta, at least one, by nuevas, which must
// not be empty.
void TextoLog::reemplazarLineas(qsizetype desde, qsizetype hasta, const QList<QByteArray> &nuevas)
{
    lineaDecodificada = -1;
    const auto [tDesde, jDesde] = ubicar(desde);
    const auto [tHasta, jHasta] = ubicar(hasta - 1);
    Empaquetador empaquetador(tamanoTrozo);
    // The lines before and after the edit that share its outer pieces are packed again with the
    // new ones; this copies them, so it must come before the erase.
    for (size_t j = 0; j < jDesde; ++j)
        empaquetador.anadir(trozos[tDesde].linea(j));
    for (const QByteArray &l : nuevas)
        empaquetador.anadir(l);
    for (size_t j = jHasta + 1; j < trozos[tHasta].inicios.size(); ++j)
        empaquetador.anadir(trozos[tHasta].linea(j));
    std::vector<Trozo> nuevos = empaquetador.terminar();

    for (size_t t = tDesde; t <= tHasta; ++t)
        bytes -= trozos[t].bytes.size();
    for (const Trozo &t : nuevos)
        bytes += t.bytes.size();
    const auto primero = trozos.begin() + qsizetype(tDesde);
    trozos.erase(primero, primero + qsizetype(tHasta - tDesde + 1));
    trozos.insert(trozos.begin() + qsizetype(tDesde), std::make_move_iterator(nuevos.begin()),
                  std::make_move_iterator(nuevos.end()));
    renumerarDesde(tDesde);
}

void TextoLog::renumerarDesde(size_t trozo)
{
    primeraLinea.resize(trozos.size());
    inicioUtf16.resize(trozos.size());
    for (size_t t = std::max<size_t>(trozo, 1); t < trozos.size(); ++t) {
        const Trozo &anterior = trozos[t - 1];
        primeraLinea[t] = primeraLinea[t - 1] + qsizetype(anterior.inicios.size());
        inicioUtf16[t] = inicioUtf16[t - 1] + anterior.unidades + qsizetype(anterior.inicios.size());
    }
}

void TextoLog::anadirAlFinal(QByteArrayView linea)
{
    lineaDecodificada = -1;
    Trozo *ultimo = &trozos.back();
    if (ultimo->bytes.size() + linea.size() > tamanoTrozo) {
        ultimo->cerrar();
        // Both starts are worked out before emplace_back, since numeroLineas() reads the last
        // piece, and that call may also move the pieces that ultimo points to.
        inicioUtf16.push_back(inicioUtf16.back() + ultimo->unidades + qsizetype(ultimo->inicios.size()));
        primeraLinea.push_back(numeroLineas());
        ultimo = &trozos.emplace_back();
        ultimo->bytes.reserve(std::max(tamanoTrozo, linea.size()));
    }
    ultimo->anadir(linea);
    bytes += linea.size();
}

void TextoLog::anadirLineas(const QStringList &lineas)
{
    if (lineas.isEmpty())
        return;
    // Asked before anything is added, as the first line changes the answer. Adding "a", "b" to an
    // empty text gives "a\nb\n"; to "x" it gives "x\na\nb".
    const bool conSaltoFinal = terminaEnSalto();
    lineaDecodificada = -1;
    qsizetype i = 0;
    if (conSaltoFinal) {
        // The empty last line becomes the first new one.
        Trozo &ultimo = trozos.back();
        // Its start is already in inicios, so only the bytes and counts grow; no size check is
        // made, and the piece may pass tamanoTrozo.
        const QByteArray primera = lineas.first().toUtf8();
        ultimo.bytes.append(primera);
        ultimo.masLarga = std::max(ultimo.masLarga, primera.size());
        ultimo.unidades += unidadesUtf16(primera);
        bytes += primera.size();
        i = 1;
    }
    for (; i < lineas.size(); ++i)
        anadirAlFinal(lineas[i].toUtf8());
    // Restores the empty last line that stands for the final break.
    if (conSaltoFinal)
        anadirAlFinal({});
}
