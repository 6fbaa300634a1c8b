#pragma once

#include <QString>

// A server's or driver's message with every occurrence of the password replaced by "***".
// A password shorter than 4 characters is left as it is: it turns up inside ordinary words,
// and hiding those would garble the message while hiding next to nothing.
QString sinContrasena(QString texto, const QString &contrasena);
