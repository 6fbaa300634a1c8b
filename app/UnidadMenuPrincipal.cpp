#include "UnidadMenuPrincipal.h"

TformMenuPrincipal::TformMenuPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tolvenir"));
}
