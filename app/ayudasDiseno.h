#pragma once

#include <QSize>
#include <Qt>

class QLabel;
class QLineEdit;
class QTabBar;
class QTabWidget;
class QWidget;

// Small helpers for laying out the window the way it was designed at 96 dpi.

// Keeps control at its designed distance from the anchored edges of its parent while the
// parent is resized: anchored left and right it stretches, anchored right only it moves.
// tamanoPadreDiseno is the parent's designed size, the control's current geometry its designed one.
void anclar(QWidget *control, Qt::Edges bordes, QSize tamanoPadreDiseno);

// Password box that shows every character as "*".
void mostrarComoContrasena(QLineEdit *caja);

// Tabs with a narrow margin beside their captions, as the window's tabs were designed.
void estrecharPestanas(QTabBar *barra);

// The maroon text colour of the window's explanatory static texts.
void pintarGranate(QLabel *texto);

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp change page from control too, which
// would take them for moves of its own (a grid).
void pasarCambioDePagina(QWidget *control, QTabWidget *paginas);
