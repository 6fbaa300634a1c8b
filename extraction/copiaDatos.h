#pragma once

// Copies the whole content of the file origen into destino, both from their first byte; the
// file offsets are left as they were. false, with errno set, when a read or write fails.
bool copiarDatos(int origen, int destino);

// Writes all of datos at the file offset of fd; false, with errno set, when it cannot.
bool escribirTodo(int fd, const char *datos, long long longitud);
