// Settings of the operating system services that print uses, on POSIX:
// files, FIFOs and devices by name, LPT1, LPT2 and PRN through the system's
// print spooler. Any POSIX build of the viewer links them; the terminal
// build is one.
#pragma once
#include <stddef.h>

// Whether standard output is the terminal the screen model is shown on. When
// it is, the write-string service goes through the model's teletype, so the
// model stays the truth of the screen; otherwise the bytes go to standard
// output unchanged and the screen is untouched.
void set_output_is_console(bool on_console);

// Text printed onto a terminal (T to /dev/tty, say) shares it with a build
// that draws there: `before` goes to it once before the text, to put the
// terminal as the text expects to find it; `after` once the text is
// closed, to put back what the text may have set and the build's own
// modes. Both empty until a build sets them; they must stay valid.
struct TerminalBytes {
    const char* bytes;
    size_t length;
};
void set_terminal_print_bytes(TerminalBytes before, TerminalBytes after);

// Reaps the print spoolers that have ended, without waiting for the others;
// gives how many still run. Called at key waits and at the end.
int reap_spoolers();

// Whether a print wrote to a terminal since the last call (T to /dev/tty):
// the screen then no longer shows what the viewer last drew.
bool take_printed_on_terminal();
