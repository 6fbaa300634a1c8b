#pragma once

#include <QString>
#include <functional>

class Consulta;
class NavegadorDatos;
class QTableView;

// The result grid "tabla" and the navigator "DBNavigator1" over the query "tcConsulta".

// Ties them together once, for the window's whole life: the grid shows the query's model
// (read-only, titles, the current record marked in the row header, resizable columns), the
// grid's current row and the query's current record follow each other, and the navigator's
// buttons move the query. A navigator move runs through ejecutar, so its error reaches the
// standard error box; an error while the grid reads more rows goes to mostrarError.
void enlazarRejillaConsulta(QTableView *tabla, NavegadorDatos *navegador, Consulta &consulta,
                            const std::function<void(const std::function<void()> &)> &ejecutar,
                            const std::function<void(const QString &)> &mostrarError);

// Buttons enabled only while a result is open: first and prior unless at its start, next
// and last unless at its end.
void actualizarNavegador(NavegadorDatos *navegador, const Consulta &consulta);

// Columns as wide as the rows read so far need, within a limit, so one long text does not
// push the others out of sight.
void ajustarColumnasRejilla(QTableView *tabla);
