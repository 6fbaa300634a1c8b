/*
 * Builds a row of five flat buttons and reports each click as a botonPulsado signal carrying its
 * Boton value, which is also the button's index in botones.
 */
#include "NavegadorDatos.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

NavegadorDatos::NavegadorDatos(QWidget *padre) : QWidget(padre)
{
    struct Definicion {
        const char *nombre;
        QStyle::StandardPixmap icono;
        const char *accesible;
    };
    // Must keep the order of Boton: entry 2 is "Next record" and the loop casts 2 to Siguiente. A
    // swapped entry would show one action and report another.
    static const Definicion definiciones[5] = {
        {"bNavPrimero", QStyle::SP_MediaSkipBackward, "First record"},
        {"bNavAnterior", QStyle::SP_MediaSeekBackward, "Prior record"},
        {"bNavSiguiente", QStyle::SP_MediaSeekForward, "Next record"},
        {"bNavUltimo", QStyle::SP_MediaSkipForward, "Last record"},
        {"bNavRefrescar", QStyle::SP_BrowserReload, "Refresh data"},
    };
    auto *disposicion = new QHBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(definiciones[i].nombre));
        b->setAccessibleName(QLatin1String(definiciones[i].accesible));
        b->setIcon(style()->standardIcon(definiciones[i].icono));
        b->setIconSize(QSize(12, 12));
        b->setAutoRaise(true);
        // A click leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setEnabled(false);
        const Boton cual = static_cast<Boton>(i);
        // cual is captured by value because the lambda outlives the loop.
        connect(b, &QToolButton::clicked, this, [this, cual] { emit botonPulsado(cual); });
        disposicion->addWidget(b);
        botones[i] = b;
    }
}

// cual indexes the array unchecked, so it must be one of the five values.
QToolButton *NavegadorDatos::boton(Boton cual) const
{
    return botones[cual];
}

void NavegadorDatos::habilitar(Boton cual, bool habilitado)
{
    botones[cual]->setEnabled(habilitado);
}

void NavegadorDatos::habilitarTodos(bool habilitados)
{
    for (QToolButton *b : botones)
        b->setEnabled(habilitados);
}
