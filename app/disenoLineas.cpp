/*
 * Measures, hit-tests and paints unwrapped lines in segments, each laid out by a short-lived
 * QTextLayout. A column is mapped to its segment, and the widths of the segments before it give
 * its x. Those widths are whole pixels and shared by measuring, hit-testing and painting, so
 * caret, mouse and text agree. They are kept for a single long line, which the caller must
 * invalidate with olvidarDesde() or olvidar() when the text changes.
 */
#include "disenoLineas.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace {

qsizetype numeroSegmentos(const QString &texto)
{
    // Rounded up, and an empty line still has one segment: 0 and 2048 characters give 1, 2049
    // gives 2.
    return std::max<qsizetype>(1, (texto.size() + DisenoLineas::tamanoSegmento - 1) / DisenoLineas::tamanoSegmento);
}

// Never between the two halves of a pair.
qsizetype inicioSegmento(const QString &texto, qsizetype k)
{
    // A boundary that falls on a low surrogate moves one unit on, leaving the pair whole in the
    // segment before. Past the last segment the result is the text's size, so inicioSegmento(k +
    // 1) also serves as the end of segment k.
    qsizetype i = std::min(k * DisenoLineas::tamanoSegmento, texto.size());
    if (i > 0 && i < texto.size() && texto[i].isLowSurrogate())
        ++i;
    return i;
}

qsizetype segmentoDe(const QString &texto, qsizetype columna)
{
    // The end of a text of 4096 would divide to segment 2, so it is held at the last one, 1. If a
    // pair straddles 2048, segment 1 starts at 2049 and column 2048 is given back to segment 0.
    qsizetype k = std::min(columna / DisenoLineas::tamanoSegmento, numeroSegmentos(texto) - 1);
    if (k > 0 && columna < inicioSegmento(texto, k))
        --k;
    return k;
}

// Laid out on one line, never wrapped.
class Segmento {
public:
    Segmento(const QString &texto, qsizetype k, const QFont &fuente)
        : inicio(inicioSegmento(texto, k)),
          diseno(texto.sliced(inicio, inicioSegmento(texto, k + 1) - inicio), fuente)
    {
        QTextOption opcion;
        opcion.setWrapMode(QTextOption::NoWrap);
        diseno.setTextOption(opcion);
        // Keeps the layout data that QTextLayout would otherwise throw away at endLayout().
        diseno.setCacheEnabled(true);
        diseno.beginLayout();
        diseno.createLine();
        diseno.endLayout();
    }
    QTextLine linea() const { return diseno.lineAt(0); }

    // Must stay declared before diseno, whose initialiser uses it.
    const qsizetype inicio;
    QTextLayout diseno;
};

} // namespace

void DisenoLineas::ponerFuente(const QFont &f)
{
    fuente = f;
    // The widths kept were measured with the former font.
    olvidar();
}

void DisenoLineas::olvidarDesde(qsizetype linea, qsizetype columna)
{
    if (linea != lineaGuardada)
        return;
    // A change at column 5000 is in segment 2, so only the width of segment 0 is kept; segments 1
    // and on are measured again. The min makes sure the list never grows here.
    const qsizetype k = columna / tamanoSegmento;
    // The segment before may end in the pair the change split or joined.
    anchos.resize(std::min<size_t>(anchos.size(), size_t(std::max<qsizetype>(0, k - 1))));
}

int DisenoLineas::anchoSegmento(qsizetype linea, const QString &texto, qsizetype k) const
{
    // A line of one segment is measured each time and does not touch the widths kept, so asking
    // about short lines does not push out the long one.
    if (numeroSegmentos(texto) == 1)
        return qCeil(Segmento(texto, 0, fuente).linea().naturalTextWidth());
    if (linea != lineaGuardada) {
        lineaGuardada = linea;
        anchos.clear();
    }
    // New segments come in as -1, to be measured when asked for, and those past a shortened end
    // go; widths already known stay.
    anchos.resize(size_t(numeroSegmentos(texto)), -1);
    int &ancho = anchos[size_t(k)];
    if (ancho < 0)
        ancho = qCeil(Segmento(texto, k, fuente).linea().naturalTextWidth());
    return ancho;
}

int DisenoLineas::ancho(qsizetype linea, const QString &texto) const
{
    int total = 0;
    for (qsizetype k = 0; k < numeroSegmentos(texto); ++k)
        total += anchoSegmento(linea, texto, k);
    return total;
}

int DisenoLineas::x(qsizetype linea, const QString &texto, qsizetype columna) const
{
    const qsizetype k = segmentoDe(texto, columna);
    int antes = 0;
    for (qsizetype j = 0; j < k; ++j)
        antes += anchoSegmento(linea, texto, j);
    const Segmento s(texto, k, fuente);
    return antes + qRound(s.linea().cursorToX(int(columna - s.inicio)));
}

qsizetype DisenoLineas::columnaEn(qsizetype linea, const QString &texto, int x) const
{
    // On leaving the loop x is relative to segment k. With widths 900 and 900, x 1000 ends in
    // segment 1 at 100. The last segment is never skipped, so a point beyond the text gives the
    // end of the line.
    qsizetype k = 0;
    for (; k + 1 < numeroSegmentos(texto); ++k) {
        const int ancho = anchoSegmento(linea, texto, k);
        if (x < ancho)
            break;
        x -= ancho;
    }
    const Segmento s(texto, k, fuente);
    return s.inicio + s.linea().xToCursor(x);
}

qsizetype DisenoLineas::siguiente(const QString &texto, qsizetype columna, bool palabra) const
{
    const Segmento s(texto, segmentoDe(texto, columna), fuente);
    return s.inicio + s.diseno.nextCursorPosition(int(columna - s.inicio),
                                                  palabra ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

qsizetype DisenoLineas::anterior(const QString &texto, qsizetype columna, bool palabra) const
{
    // Taken from the segment before where the caret stands at a segment's start.
    const Segmento s(texto, segmentoDe(texto, columna - 1), fuente);
    return s.inicio + s.diseno.previousCursorPosition(int(columna - s.inicio),
                                                      palabra ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

void DisenoLineas::pintar(QPainter &pintor, QPointF origen, qsizetype linea, const QString &texto,
                          const Pintura &p) const
{
    const qsizetype segmentos = numeroSegmentos(texto);
    int x = 0;
    for (qsizetype k = 0; k < segmentos && x < p.hastaX; ++k) {
        // A line of one segment is laid out once, to be painted.
        const int ancho = segmentos == 1 ? 0 : anchoSegmento(linea, texto, k);
        // Segments left of the view are measured, from the kept widths where possible, but not
        // painted; the loop stops at the right edge of the view.
        if (segmentos == 1 || x + ancho >= p.desdeX) {
            const Segmento s(texto, k, fuente);
            const qsizetype fin = s.inicio + s.diseno.text().size();
            QList<QTextLayout::FormatRange> marcas;
            // The selection is cut to this segment and made relative to it: 2000 to 2100 marks 48
            // characters from 2000 in segment 0 and 52 from 0 in segment 1.
            const qsizetype desde = std::max(p.seleccionDesde, s.inicio);
            const qsizetype hasta = std::min(p.seleccionHasta, fin);
            if (desde < hasta)
                marcas.append({int(desde - s.inicio), int(hasta - desde), p.resaltado});
            const QPointF aqui = origen + QPointF(x, 0);
            s.diseno.draw(&pintor, aqui, marcas);
            // A caret on the joint of two segments is drawn by the second, at its start; only the
            // last one draws it at its end. So it appears once, and a cursor of -1 matches none.
            if (p.cursor >= s.inicio && (p.cursor < fin || (p.cursor == fin && k + 1 == segmentos)))
                s.diseno.drawCursor(&pintor, aqui, int(p.cursor - s.inicio));
        }
        x += ancho;
    }
}
