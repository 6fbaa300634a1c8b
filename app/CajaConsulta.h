#pragma once

#include <QStackedWidget>
#include <QString>

class CajaTextoGrande;
class QPlainTextEdit;

// The query box "txtSQL". Its lines wrap at the box's width, as designed; but a text box lays
// out a whole line at every change, and a one-line query of a megabyte froze it for seconds
// at each key. Once a line longer than longitudMaximaAjustada is loaded, pasted or typed, the
// text moves to a box built for large text, which lays out only what is in view and does not
// wrap; it stays there until a text without such a line is loaded. The text itself is never
// touched.
class CajaConsulta : public QStackedWidget {
    Q_OBJECT

public:
    static constexpr int longitudMaximaAjustada = 10000;

    explicit CajaConsulta(QWidget *padre = nullptr);

    // Every character as typed or loaded (a no-break space stays one), each line break as "\n".
    QString texto() const;
    void ponerTexto(const QString &texto);
    bool ajustaLineas() const;
    // The box that shows the text now and takes its keys.
    QWidget *cajaActual() const { return currentWidget(); }

private:
    void pasarACajaGrande();

    QPlainTextEdit *ajustada;
    CajaTextoGrande *grande;
};
