#pragma once

#include <QString>
#include <optional>

// sql.txt in the settings folder (carpetaAjustes()). Line breaks in the returned text are "\n".
// nullopt when the file does not exist; throws "Cannot open file <ruta>" when unreadable.
std::optional<QString> cargarTextoConsulta();
// Writes with CR LF between lines, no break after the last; throws "Cannot create file <ruta>".
void guardarTextoConsulta(const QString &texto);
