#pragma once

#include <QWidget>

class QToolButton;

// The navigator "DBNavigator1": flat buttons first, prior, next, last and refresh over the
// result grid. It only reports which button was pressed; the query decides what that means.
class NavegadorDatos : public QWidget {
    Q_OBJECT
public:
    enum Boton { Primero, Anterior, Siguiente, Ultimo, Refrescar };
    Q_ENUM(Boton)

    explicit NavegadorDatos(QWidget *padre = nullptr);

    QToolButton *boton(Boton cual) const;
    // Buttons start disabled, as over a closed result set.
    void habilitar(Boton cual, bool habilitado);
    void habilitarTodos(bool habilitados);

signals:
    void botonPulsado(NavegadorDatos::Boton cual);

private:
    QToolButton *botones[5];
};
