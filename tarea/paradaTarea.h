#pragma once

#include <chrono>

// Ctrl+C (SIGINT) and SIGTERM during a run: the first asks the run to stop after the document
// in hand; a second ends the process at once, as the signal would have, removing a named
// temporary file first (an unnamed one goes with the process). A hang-up (SIGHUP) ends it at
// once as well. After the first, a reader of the output that is gone (SIGPIPE) no longer
// ends the process: the run stops as asked.
void instalarParadaTarea();

// The signal that asked the run to stop; 0 while none has.
int senalParada();

// While a read waits on the server, a stop must reach the server too: a query of a process
// that is gone runs on there (MariaDB's for as long as it lasts). The thread that sends that
// cancel is woken by the first signal at once, and a second signal ends the process only
// once the cancel has gone (or after two seconds, should the server not answer).
void marcarEsperaEnServidor(bool esperando);
// Waits for a signal for at most plazo; true when a cancel is to be sent to the server now.
bool esperarCancelacionPedida(std::chrono::milliseconds plazo);
// The cancel asked for has reached the server.
void cancelacionEnviada();
