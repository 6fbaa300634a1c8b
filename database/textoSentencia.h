#pragma once

#include <QString>

// The statement sent for a query text: the text, one line break, and the parameter rule.
// Outside '...', "..." and `...`, a colon followed by a name is a parameter marker (the
// name ends at a space, a line break, a comma, a semicolon or a closing parenthesis), and
// two colons stand for one colon. Queries give parameters no values, so a marker fails
// with "tcConsulta: No value for parameter '<name>'".
QString sentenciaDeTexto(const QString &texto);
