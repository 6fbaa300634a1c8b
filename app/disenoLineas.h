#pragma once

#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <vector>

class QPainter;
class QPointF;

// The lines of a text box without wrap, laid out a segment of tamanoSegmento characters at a
// time: laying out a line of a megabyte whole takes seconds, so only the segments in view are
// laid out, and the widths of the segments of the last long line asked about are kept, so
// that typing at its end measures its last segment only.
class DisenoLineas {
public:
    static constexpr qsizetype tamanoSegmento = 2048;

    void ponerFuente(const QFont &f);
    // The line changed from columna on; any other change of the text: olvidar().
    void olvidarDesde(qsizetype linea, qsizetype columna);
    void olvidar() { lineaGuardada = -1; }

    int ancho(qsizetype linea, const QString &texto) const;
    int x(qsizetype linea, const QString &texto, qsizetype columna) const;
    qsizetype columnaEn(qsizetype linea, const QString &texto, int x) const;
    // The next or previous place for the caret within the line (by letter or by word).
    qsizetype siguiente(const QString &texto, qsizetype columna, bool palabra) const;
    qsizetype anterior(const QString &texto, qsizetype columna, bool palabra) const;

    struct Pintura {
        int desdeX = 0;  // the part of the line in view, from its start
        int hastaX = 0;
        qsizetype seleccionDesde = 0;  // an empty range: nothing selected on this line
        qsizetype seleccionHasta = 0;
        QTextCharFormat resaltado;
        qsizetype cursor = -1;  // -1: no caret on this line
    };
    void pintar(QPainter &pintor, QPointF origen, qsizetype linea, const QString &texto, const Pintura &p) const;

private:
    int anchoSegmento(qsizetype linea, const QString &texto, qsizetype k) const;

    QFont fuente;
    mutable qsizetype lineaGuardada = -1;
    mutable std::vector<int> anchos;  // of its segments; -1 where not measured
};
