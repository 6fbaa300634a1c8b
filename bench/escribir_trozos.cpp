// The plainest program that writes every document of an SQLite query to a file of its own:
// sqlite3_column_blob, then write() in 64 KiB pieces (one 4 MiB write is slow on some kernels,
// so writefile() alone would flatter the comparison). A baseline, with no checks of its own.
// Usage: bench_escribir_trozos DB CARPETA SQL (the query gives name, document).
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s DB CARPETA SQL\n", argv[0]);
        return 2;
    }
    sqlite3 *db = nullptr;
    sqlite3_stmt *sentencia = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, argv[3], -1, &sentencia, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    const std::string carpeta = std::string(argv[2]) + "/";
    int paso;
    while ((paso = sqlite3_step(sentencia)) == SQLITE_ROW) {
        const std::string ruta =
            carpeta + reinterpret_cast<const char *>(sqlite3_column_text(sentencia, 0));
        const char *datos = static_cast<const char *>(sqlite3_column_blob(sentencia, 1));
        const long long longitud = sqlite3_column_bytes(sentencia, 1);
        const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::perror(ruta.c_str());
            return 1;
        }
        for (long long hecho = 0; hecho < longitud;) {
            const long long trozo = longitud - hecho < 65536 ? longitud - hecho : 65536;
            const ssize_t n = ::write(fd, datos + hecho, size_t(trozo));
            if (n <= 0) {
                std::perror(ruta.c_str());
                return 1;
            }
            hecho += n;
        }
        if (::close(fd) != 0) {
            std::perror(ruta.c_str());
            return 1;
        }
    }
    if (paso != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_finalize(sentencia);
    sqlite3_close(db);
    return 0;
}
