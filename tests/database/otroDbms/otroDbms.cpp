// An ODBC driver that is a real one (PostgreSQL's or MariaDB's, this library's dependency,
// whose functions the driver manager finds through it) but names another server: so the
// program reads a real server through its engine for servers of no known family.

#include <cstring>
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

constexpr char nombreDbms[] = "Otra base de datos";

// The real driver's own function (the driver is loaded already, as a dependency).
template <typename Funcion>
Funcion real(const char *nombre)
{
    static void *driver = dlopen(TOLVENIR_DRIVER_REAL, RTLD_NOW | RTLD_NOLOAD);
    return reinterpret_cast<Funcion>(dlsym(driver, nombre));
}

// Copies the name as the caller's characters; returns the length in bytes of the whole name.
template <typename Caracter>
SQLSMALLINT copiarNombre(SQLPOINTER valor, SQLSMALLINT longitud)
{
    constexpr SQLSMALLINT caracteres = sizeof nombreDbms - 1;
    auto *destino = static_cast<Caracter *>(valor);
    const SQLSMALLINT caben = destino ? SQLSMALLINT(longitud / SQLSMALLINT(sizeof(Caracter))) : 0;
    SQLSMALLINT k = 0;
    for (; k < caracteres && k + 1 < caben; ++k)
        destino[k] = Caracter(nombreDbms[k]);
    if (caben > 0)
        destino[k] = 0;
    return SQLSMALLINT(caracteres * sizeof(Caracter));
}

// SQLGetInfo as the real driver answers it, but for the server's name.
template <typename Caracter, typename Funcion>
SQLRETURN responderInfo(const char *nombre, SQLHDBC conexion, SQLUSMALLINT tipo, SQLPOINTER valor,
                        SQLSMALLINT longitud, SQLSMALLINT *devuelta)
{
    if (tipo != SQL_DBMS_NAME)
        return real<Funcion>(nombre)(conexion, tipo, valor, longitud, devuelta);
    const SQLSMALLINT n = copiarNombre<Caracter>(valor, longitud);
    if (devuelta)
        *devuelta = n;
    return SQL_SUCCESS;
}

} // namespace

extern "C" SQLRETURN SQL_API SQLGetInfoW(SQLHDBC conexion, SQLUSMALLINT tipo, SQLPOINTER valor,
                                         SQLSMALLINT longitud, SQLSMALLINT *devuelta)
{
    return responderInfo<SQLWCHAR, decltype(&SQLGetInfoW)>("SQLGetInfoW", conexion, tipo, valor, longitud,
                                                             devuelta);
}

extern "C" SQLRETURN SQL_API SQLGetInfo(SQLHDBC conexion, SQLUSMALLINT tipo, SQLPOINTER valor,
                                        SQLSMALLINT longitud, SQLSMALLINT *devuelta)
{
    return responderInfo<SQLCHAR, decltype(&SQLGetInfo)>("SQLGetInfo", conexion, tipo, valor, longitud, devuelta);
}

