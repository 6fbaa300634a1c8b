/*
 * Builds the login dialog: the database name as a label, two entry fields, and OK and Cancel,
 * which end it through QDialog's accept and reject. The caller reads the entries from the fields
 * afterwards, while the dialog still exists. They come back as typed, untrimmed and possibly
 * empty.
 */
#include "DialogoLogin.h"

#include "ayudasDiseno.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int longitudMaxima = 31;
}

DialogoLogin::DialogoLogin(const QString &nombreBd, const QString &usuarioInicial, QWidget *padre)
    : QDialog(padre)
{
    setObjectName(QStringLiteral("DialogoLogin"));
    setWindowTitle(QStringLiteral("Database Login"));

    auto *lblBaseDatos = new QLabel(QStringLiteral("Database:"), this);
    lblBaseDatos->setObjectName(QStringLiteral("lblBaseDatos"));
    lblNombreBd = new QLabel(nombreBd, this);
    lblNombreBd->setObjectName(QStringLiteral("lblNombreBd"));
    // By default a QLabel guesses the format, and a name containing something like "<b>" could
    // show as rich text.
    lblNombreBd->setTextFormat(Qt::PlainText);
    auto *filaBd = new QHBoxLayout;
    filaBd->addWidget(lblBaseDatos);
    filaBd->addWidget(lblNombreBd, 1);

    txtUsuario = new QLineEdit(usuarioInicial, this);
    txtUsuario->setObjectName(QStringLiteral("txtUsuario"));
    // Also cuts text already there: an initial name of 40 characters keeps its first 31.
    txtUsuario->setMaxLength(longitudMaxima);
    txtUsuario->setAccessibleName(QStringLiteral("User Name:"));
    txtContrasena = new QLineEdit(this);
    txtContrasena->setObjectName(QStringLiteral("txtContrasena"));
    txtContrasena->setMaxLength(longitudMaxima);
    txtContrasena->setAccessibleName(QStringLiteral("Password:"));
    mostrarComoContrasena(txtContrasena);

    auto *formulario = new QFormLayout;
    auto *lblUsuario = new QLabel(QStringLiteral("&User Name:"), this);
    // addRow makes a buddy only for labels it creates from a string, so the "&" shortcut needs
    // this call.
    lblUsuario->setBuddy(txtUsuario);
    auto *lblContrasena = new QLabel(QStringLiteral("&Password:"), this);
    lblContrasena->setBuddy(txtContrasena);
    formulario->addRow(lblUsuario, txtUsuario);
    formulario->addRow(lblContrasena, txtContrasena);

    auto *botones = new QDialogButtonBox(this);
    bAceptar = botones->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    bAceptar->setObjectName(QStringLiteral("bAceptar"));
    // Enter in either field then presses OK.
    bAceptar->setDefault(true);
    bCancelar = botones->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    bCancelar->setObjectName(QStringLiteral("bCancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // As the dialog's own layout it takes ownership of the two inner layouts, which were created
    // without a parent.
    auto *disposicion = new QVBoxLayout(this);
    disposicion->addLayout(filaBd);
    disposicion->addLayout(formulario);
    disposicion->addWidget(botones);
    setMinimumWidth(280);

    // The password is what is usually missing; the user name only when none came.
    if (usuarioInicial.isEmpty())
        txtUsuario->setFocus();
    else
        txtContrasena->setFocus();
}

QString DialogoLogin::usuario() const
{
    return txtUsuario->text();
}

QString DialogoLogin::contrasena() const
{
    // text() gives the real characters, whatever the echo mode displays.
    return txtContrasena->text();
}
