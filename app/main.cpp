#include "UnidadMenuPrincipal.h"
#include "almacenContrasena.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    impedirArranqueBusSesion();
    QApplication aplicacion(argc, argv);
    // Only the name: a display name would be appended to every box's title on some desktops.
    QApplication::setApplicationName(QStringLiteral("Tolvenir"));
    TformMenuPrincipal formMenuPrincipal;
    formMenuPrincipal.show();
    return aplicacion.exec();
}
