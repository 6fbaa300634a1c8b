#pragma once

// Ctrl+C (SIGINT) and SIGTERM during a run: the first asks the run to stop after the document
// in hand; a second ends the process at once, as the signal would have, removing a named
// temporary file first (an unnamed one goes with the process). A hang-up (SIGHUP) ends it at
// once as well. After the first, a reader of the output that is gone (SIGPIPE) no longer
// ends the process: the run stops as asked.
void instalarParadaTarea();

// The signal that asked the run to stop; 0 while none has.
int senalParada();
