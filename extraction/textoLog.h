#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <compare>
#include <vector>

// A place in a TextoLog: a line and a column counted in UTF-16 units of that line.
struct PosicionTexto {
    qsizetype linea = 0;
    qsizetype columna = 0;
    friend auto operator<=>(const PosicionTexto &, const PosicionTexto &) = default;
};

// The text of the log pane "txtLog". A log of a million lines must cost little more than its
// UTF-8 size: the lines are kept as UTF-8, packed into pieces of about tamanoTrozo bytes with
// the start of each line, so an append touches only the last piece and an edit only the
// pieces it spans. There is always one line at least: an empty text is one empty line, and
// the text ends with a line break exactly when its last line is empty.
class TextoLog {
public:
    static constexpr qsizetype tamanoTrozoNormal = 64 * 1024;
    explicit TextoLog(qsizetype tamanoTrozo = tamanoTrozoNormal);

    qsizetype numeroLineas() const { return primeraLinea.back() + qsizetype(trozos.back().inicios.size()); }
    QByteArrayView lineaUtf8(qsizetype i) const;
    // The line last asked for is kept decoded: a box asks for the line of its caret several
    // times at each key, and it may be a megabyte long.
    QString linea(qsizetype i) const;
    // The UTF-8 bytes of all lines, line breaks left out.
    qsizetype bytesUtf8() const { return bytes; }
    // A line with the most bytes: the widest one, near enough, for the horizontal scroll.
    qsizetype lineaMasLarga() const;
    bool terminaEnSalto() const { return lineaUtf8(numeroLineas() - 1).isEmpty(); }

    // Puts texto in place of what lies between desde and hasta (desde not after hasta). Any of
    // CR LF, CR, LF, U+2028 and U+2029 in texto is a line break. Returns where texto ends.
    PosicionTexto reemplazar(PosicionTexto desde, PosicionTexto hasta, QStringView texto);
    // What lies between desde and hasta, with "\n" between lines.
    QString texto(PosicionTexto desde, PosicionTexto hasta) const;
    QString texto() const { return texto({}, fin()); }
    PosicionTexto fin() const;

    // Places as offsets in UTF-16 units of the whole text with "\n" between lines, as screen
    // readers count them. Each piece keeps its count, so a conversion walks the lines of one
    // piece only.
    qsizetype longitudUtf16() const;
    qsizetype desplazamiento(PosicionTexto p) const;
    // Clamped to the text.
    PosicionTexto posicionEn(qsizetype desplazamiento) const;

    // The program's append: each line at the end followed by a break; after text left without
    // a break, the break goes before the line instead and none after it.
    void anadirLineas(const QStringList &lineas);

private:
    struct Trozo {
        QByteArray bytes;
        std::vector<quint32> inicios;  // where each line starts in bytes
        qsizetype masLarga = 0;        // bytes of its longest line
        qsizetype unidades = 0;        // UTF-16 units of its lines, breaks left out
        QByteArrayView linea(size_t j) const;
        void anadir(QByteArrayView linea);
        void cerrar();
    };
    class Empaquetador;

    std::pair<size_t, size_t> ubicar(qsizetype linea) const;
    void anadirAlFinal(QByteArrayView linea);
    void reemplazarLineas(qsizetype desde, qsizetype hasta, const QList<QByteArray> &nuevas);
    void renumerarDesde(size_t trozo);

    qsizetype tamanoTrozo;
    std::vector<Trozo> trozos;
    std::vector<qsizetype> primeraLinea;  // of each piece
    std::vector<qsizetype> inicioUtf16;   // offset of each piece's first line
    qsizetype bytes = 0;
    mutable qsizetype lineaDecodificada = -1;
    mutable QString textoDecodificado;
};
