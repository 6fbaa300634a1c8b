#pragma once

#include "rutasPrograma.h"

#include <QString>
#include <optional>

// sql.txt in rutas' settings folder. Line breaks in the returned text are "\n". nullopt when
// the file does not exist; throws "Cannot open file <ruta>" when unreadable.
std::optional<QString> cargarTextoConsulta(const RutasPrograma &rutas);
// Writes with CR LF between lines, no break after the last; throws "Cannot create file <ruta>".
void guardarTextoConsulta(const RutasPrograma &rutas, const QString &texto);
