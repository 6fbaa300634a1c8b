#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>

class QObject;

// What screen readers see of a CajaTextoGrande: an editable text, read with offsets in UTF-16
// units of the whole text with "\n" between lines, as a plain text box offers it.
// Installed once, by the first box made.
void instalarAccesibleCajaTexto();

// The box's changes, told to a screen reader; only worth their cost where
// QAccessible::isActive().
void avisarTextoCambiado(QObject *caja, qsizetype desde, const QString &quitado, const QString &puesto);
void avisarCursorMovido(QObject *caja, qsizetype cursor, std::optional<std::pair<qsizetype, qsizetype>> seleccion);
