// Reactions of the connection and the query.
#include "UnidadMenuPrincipal.h"

void TformMenuPrincipal::bEjecutarSQLClick()
{
    // Runs the query text on a fresh read-only connection: not built yet.
}

void TformMenuPrincipal::bProbarConexionClick()
{
    // Test connection with the values of the page "Conexión BD": not built yet.
}

void TformMenuPrincipal::conectarBaseDatos()
{
    // Close, rebuild the four parameter lines and open read-only: not built yet.
}
