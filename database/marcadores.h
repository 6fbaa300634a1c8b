#pragma once

// Parameter markers that reach an engine. The program gives parameters no values, so a
// statement with a marker cannot run: it is refused with the same message as a ":name".

#include "sentenciaUnica.h"

#include <QString>
#include <optional>

// "tcConsulta: No value for parameter '<name>'".
QString mensajeSinValor(const QString &nombre);
[[noreturn]] void rechazarMarcador(const QString &nombre);

// The first marker of texto outside quotes and comments, as written ("?", "?2", "$1", "@x"):
// "?" and "?n" on every server, "$n" on PostgreSQL, and ":x", "@x", "$x" on SQLite.
std::optional<QString> primerMarcador(const QString &texto, DialectoSql dialecto);
