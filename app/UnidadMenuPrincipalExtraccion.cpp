// Reactions of the extraction and its log.
#include "UnidadMenuPrincipal.h"

void TformMenuPrincipal::bExtraerActualClick()
{
    // Writes the current record's document: not built yet.
}

void TformMenuPrincipal::bExtraerTodosClick()
{
    // Batch extraction of every record: not built yet.
}

void TformMenuPrincipal::bGuardarLogClick()
{
    // Saves the log pane to a chosen file: not built yet.
}
