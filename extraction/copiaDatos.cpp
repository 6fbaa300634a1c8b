/*
 * Copies one open file into another and writes buffers to a descriptor, repeating system calls
 * that are interrupted or do only part of the work. The copy starts in the kernel and, where that
 * is not supported, goes on through a buffer from the offset reached.
 */
#include "copiaDatos.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool copiarLeyendo(int origen, int destino, off_t desde)
{
    char bloque[64 * 1024];
    for (off_t posicion = desde;;) {
        const ssize_t n = ::pread(origen, bloque, sizeof bloque, posicion);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // pwrite may take less than asked: if it takes 4096 of 65536 bytes, the next call starts
        // 4096 further on in both buffer and file.
        for (ssize_t hecho = 0; hecho < n;) {
            const ssize_t m = ::pwrite(destino, bloque + hecho, size_t(n - hecho), posicion + hecho);
            if (m < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            hecho += m;
        }
        posicion += n;
    }
}

} // namespace

bool copiarDatos(int origen, int destino)
{
    // In the kernel, without a pass through our memory, and shared blocks where the file
    // system can.
    off64_t entrada = 0;
    off64_t salida = 0;
    for (;;) {
        // The kernel advances both offsets by n, so the loop just asks again, for up to 1 GiB each
        // time, until 0 marks the end.
        const ssize_t n = ::copy_file_range(origen, &entrada, destino, &salida, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Both offsets started at 0 and moved together, so entrada alone tells where to resume.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return copiarLeyendo(origen, destino, entrada);
        return false;
    }
}

bool escribirTodo(int fd, const char *datos, long long longitud)
{
    while (longitud > 0) {
        const ssize_t n = ::write(fd, datos, size_t(longitud));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        datos += n;
        longitud -= n;
    }
    return true;
}
