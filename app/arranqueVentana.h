#pragma once

#include <QApplication>
#include <memory>
#include <optional>

// What the window's program does before it makes its application object: answers --help and
// --version, which need no display. The exit status when it answered; nullopt when the window
// should open (Qt's own arguments, say -platform, are left to Qt).
std::optional<int> atenderLineaOrdenes(int argc, char *argv[]);

// The application object. A display that cannot be opened ends the program with one line
// that says so and status 1, instead of Qt's abort; the platform's messages meanwhile are
// held back and given out once the display is open. argc must outlive the application.
std::unique_ptr<QApplication> crearAplicacionVentana(int &argc, char *argv[]);
