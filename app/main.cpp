#include "UnidadMenuPrincipal.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvenir"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvenir"));
    TformMenuPrincipal formMenuPrincipal;
    formMenuPrincipal.show();
    return aplicacion.exec();
}
