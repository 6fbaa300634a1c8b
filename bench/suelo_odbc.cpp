// The driver's own floor: fetches every value of the first column in 64 KiB chunks and writes
// nothing, so its peak memory is what the driver itself holds.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s CADENA_CONEXION CONSULTA\n", argv[0]);
        return 2;
    }
    SQLHENV entorno = SQL_NULL_HENV;
    SQLHDBC conexion = SQL_NULL_HDBC;
    SQLHSTMT sentencia = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &entorno);
    // The ODBC version has to be set on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(entorno, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, entorno, &conexion);
    // SQLDriverConnect takes a non-const SQLCHAR pointer, so the argument is copied into a string
    // whose buffer can be passed without casting const away.
    std::string cadena = argv[1];
    if (!SQL_SUCCEEDED(SQLDriverConnect(conexion, nullptr, reinterpret_cast<SQLCHAR *>(cadena.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        std::fprintf(stderr, "no conecta\n");
        return 1;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, conexion, &sentencia);
    std::string consulta = argv[2];
    if (!SQL_SUCCEEDED(SQLExecDirect(sentencia, reinterpret_cast<SQLCHAR *>(consulta.data()), SQL_NTS))) {
        std::fprintf(stderr, "consulta fallida\n");
        return 1;
    }
    std::vector<char> trozo(64 * 1024);
    long long total = 0;
    while (SQL_SUCCEEDED(SQLFetch(sentencia))) {
        SQLLEN indicador = 0;
        SQLRETURN r;
        // Repeated calls on the same column continue where the last one stopped; SQL_NO_DATA comes
        // once the value has been read to its end.
        while ((r = SQLGetData(sentencia, 1, SQL_C_BINARY, trozo.data(), SQLLEN(trozo.size()),
                               &indicador)) != SQL_NO_DATA) {
            if (!SQL_SUCCEEDED(r) || indicador == SQL_NULL_DATA)
                break;
            // The indicator tells what was left before this call, not what was copied, so a full
            // buffer counts as its own size. A value of 150000 bytes can report 150000, 84464 and
            // 18928, which add 65536, 65536 and 18928.
            total += (indicador == SQL_NO_TOTAL || indicador > SQLLEN(trozo.size()))
                         ? SQLLEN(trozo.size()) : indicador;
        }
    }
    std::printf("%lld\n", total);
    SQLFreeHandle(SQL_HANDLE_STMT, sentencia);
    SQLDisconnect(conexion);
    SQLFreeHandle(SQL_HANDLE_DBC, conexion);
    SQLFreeHandle(SQL_HANDLE_ENV, entorno);
    return 0;
}
