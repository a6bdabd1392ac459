// Settings of the operating system services on POSIX.
#pragma once

// Whether standard output is the terminal the screen model is shown on. When
// it is, the write-string service goes through the model's teletype, so the
// model stays the truth of the screen; otherwise the bytes go to standard
// output unchanged and the screen is untouched.
void set_output_is_console(bool on_console);

// What sets the viewer's own modes on the terminal again (an empty
// string: none), written after the modes are put back to their defaults
// at the end of a print onto the terminal.
void set_own_terminal_modes(const char* sequence);

// Reaps the print spoolers that have ended, without waiting for the others;
// gives how many still run. Called at key waits and at the end.
int reap_spoolers();

// Whether a print wrote to a terminal since the last call (T to /dev/tty):
// the screen then no longer shows what the viewer last drew.
bool take_printed_on_terminal();
