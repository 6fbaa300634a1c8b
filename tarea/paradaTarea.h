#pragma once

// Ctrl+C (SIGINT) and SIGTERM during a run: the first asks the run to stop after the document
// in hand; a second ends the process at once, as the signal would have, removing a named
// temporary file first (an unnamed one goes with the process).
void instalarParadaTarea();

// The signal that asked the run to stop; 0 while none has.
int senalParada();
