// Reactions of the folder assignment table.
#include "UnidadMenuPrincipal.h"

#include "rutasPrograma.h"
#include "textoFichero.h"

void TformMenuPrincipal::cargarAsignacionInicial()
{
    // Loads asignacion.txt into the table at start: not built yet.
}

void TformMenuPrincipal::bTGuardarClick()
{
    // Until the table exists it holds no rows, and an empty table is saved as an empty file.
    escribirFicheroCompleto(carpetaEjecutable() + QStringLiteral("asignacion.txt"), QByteArray());
}

void TformMenuPrincipal::bTInsertarClick()
{
    // Puts in a row with a code asked in an input box: not built yet.
}

void TformMenuPrincipal::bTEliminarClick()
{
    // Deletes the current row: not built yet.
}

void TformMenuPrincipal::bTEliminarTodosClick()
{
    // Deletes every row: not built yet.
}

void TformMenuPrincipal::BitBtn1Click()
{
    // Replaces the table by a chosen list file: not built yet.
}

void TformMenuPrincipal::tablaAsignacionExit()
{
    // Saves the table when it loses the focus: not built yet.
}

void TformMenuPrincipal::opAsignacionSinDuplicadosClick()
{
    // Switches the table's duplicate rule: not built yet.
}

QString TformMenuPrincipal::obtenerCarpetaDestinoAsignada(const QString &codigo) const
{
    // The assigned folder of a code: not built yet.
    Q_UNUSED(codigo);
    return QString();
}
