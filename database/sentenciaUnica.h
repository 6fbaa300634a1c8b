#pragma once

#include <QString>

// Throws std::runtime_error with a Spanish message when texto holds more than one statement.
void comprobarSentenciaUnica(const QString &texto);
