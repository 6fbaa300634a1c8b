#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Database Login": asks for the user name and password of a connection.
class DialogoLogin : public QDialog {
    Q_OBJECT
public:
    explicit DialogoLogin(const QString &nombreBd, const QString &usuarioInicial,
                          QWidget *padre = nullptr);

    QString usuario() const;
    QString contrasena() const;

private:
    QLabel *lblNombreBd;
    QLineEdit *txtUsuario;
    QLineEdit *txtContrasena;
    QPushButton *bAceptar;
    QPushButton *bCancelar;
};
