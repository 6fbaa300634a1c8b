/*
 * Small behaviours and looks added to existing widgets from outside, without subclassing them.
 * Anchoring and page changes are done by event filter objects, and the password and tab looks by a
 * proxy style. Each helper object is made a child of the control it serves, so callers keep no
 * pointer and it is deleted with the control.
 */
#include "ayudasDiseno.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QWidget>

namespace {

class Anclaje : public QObject {
public:
    // The control must already have its parent and its designed geometry, as both are read here.
    // It is placed at once because the parent may already differ from its designed size.
    Anclaje(QWidget *control, Qt::Edges bordes, QSize tamanoPadreDiseno)
        : QObject(control), control(control), bordes(bordes), geometriaDiseno(control->geometry()),
          tamanoPadreDiseno(tamanoPadreDiseno)
    {
        control->parentWidget()->installEventFilter(this);
        colocar();
    }

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Resize && objeto == control->parentWidget())
            colocar();
        // The resize is only watched, never consumed, so the parent still handles it.
        return false;
    }

private:
    void colocar()
    {
        // Worked out from the designed geometry each time, not from the current one, so repeated
        // resizes add up no error. With a parent designed 400 wide and now 500, dx is 100: a
        // control at x 10 and 80 wide moves to x 110 if anchored right only, and becomes 180 wide
        // if anchored left and right. With neither edge it stays put.
        const QSize padre = control->parentWidget()->size();
        const int dx = padre.width() - tamanoPadreDiseno.width();
        const int dy = padre.height() - tamanoPadreDiseno.height();
        QRect r = geometriaDiseno;
        if (bordes & Qt::RightEdge) {
            if (bordes & Qt::LeftEdge)
                r.setWidth(r.width() + dx);
            else
                r.moveLeft(r.left() + dx);
        }
        if (bordes & Qt::BottomEdge) {
            if (bordes & Qt::TopEdge)
                r.setHeight(r.height() + dy);
            else
                r.moveTop(r.top() + dy);
        }
        control->setGeometry(r);
    }

    QWidget *control;
    Qt::Edges bordes;
    QRect geometriaDiseno;
    QSize tamanoPadreDiseno;
};

// The application's style with two details of the window changed.
class EstiloVentana : public QProxyStyle {
public:
    enum Cambio { Asteriscos, PestanasEstrechas };

    // A private copy of the application's style, so the control looks like the others.
    explicit EstiloVentana(Cambio cambio)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), cambio(cambio)
    {
    }

    int styleHint(StyleHint pista, const QStyleOption *opcion, const QWidget *widget,
                  QStyleHintReturn *retorno) const override
    {
        // One instance makes one change; other hints, and this one under the other Cambio, go to
        // the base style.
        if (cambio == Asteriscos && pista == SH_LineEdit_PasswordCharacter)
            return QLatin1Char('*').unicode();
        return QProxyStyle::styleHint(pista, opcion, widget, retorno);
    }

    int pixelMetric(PixelMetric medida, const QStyleOption *opcion,
                    const QWidget *widget) const override
    {
        if (cambio == PestanasEstrechas && medida == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(medida, opcion, widget);
    }

private:
    Cambio cambio;
};

void ponerEstilo(QWidget *control, EstiloVentana::Cambio cambio)
{
    auto *estilo = new EstiloVentana(cambio);
    // setStyle() does not take ownership, so the style is tied to the control's life here.
    estilo->setParent(control);
    control->setStyle(estilo);
}

} // namespace

void anclar(QWidget *control, Qt::Edges bordes, QSize tamanoPadreDiseno)
{
    new Anclaje(control, bordes, tamanoPadreDiseno);
}

void mostrarComoContrasena(QLineEdit *caja)
{
    caja->setEchoMode(QLineEdit::Password);
    ponerEstilo(caja, EstiloVentana::Asteriscos);
}

void estrecharPestanas(QTabBar *barra)
{
    ponerEstilo(barra, EstiloVentana::PestanasEstrechas);
}

void pintarGranate(QLabel *texto)
{
    // A changed copy of the label's palette, so its other colours stay as they were.
    QPalette paleta = texto->palette();
    paleta.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    texto->setPalette(paleta);
}

namespace {

class CambioDePagina : public QObject {
public:
    CambioDePagina(QWidget *control, QTabWidget *paginas) : QObject(control), paginas(paginas)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Without Ctrl these keys belong to the control, which gets them untouched.
        if (!(tecla->modifiers() & Qt::ControlModifier))
            return false;
        int paso = 0;
        switch (tecla->key()) {
        case Qt::Key_Tab:
        case Qt::Key_PageDown:
            paso = 1;
            break;
        // Qt reports Shift+Tab as Key_Backtab, so going back needs a case of its own and no test
        // of Shift.
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
            paso = -1;
            break;
        default:
            return false;
        }
        // The pointer turns null if the tab widget is deleted before the control. The key is
        // consumed even then, or when no other page is enabled, so the control never acts on it.
        if (paginas)
            cambiarPagina(paso);
        return true;
    }

private:
    // The next enabled page that way, round from the last to the first.
    void cambiarPagina(int paso)
    {
        const int n = paginas->count();
        for (int i = 1; i < n; ++i) {
            // The remainder of a negative number is negative in C++, hence the second + n: from
            // page 0 of 3 going back, -1 % 3 is -1, plus 3 gives 2, the last page. With i from 1
            // to n - 1 each other page is tried once, and if none is enabled the current one
            // stays.
            const int indice = ((paginas->currentIndex() + paso * i) % n + n) % n;
            if (paginas->isTabEnabled(indice)) {
                paginas->setCurrentIndex(indice);
                return;
            }
        }
    }

    QPointer<QTabWidget> paginas;
};

} // namespace

void pasarCambioDePagina(QWidget *control, QTabWidget *paginas)
{
    new CambioDePagina(control, paginas);
}
