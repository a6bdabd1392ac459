// The Windows build's console: the screen model shown in the top-left
// 80x25 cells of the console window (rows 1-24 on a window of 24 rows),
// brought up to date whenever the
// viewer waits for a key (read_key, declared in console/console.h, is
// defined here), and the console's modes, cursor and colours put back on
// every way out.
#pragma once
#include <stdint.h>

// Opens the console, takes its state, makes the window at least 80x25
// where the console allows it, turns processed input off and installs the
// handlers that put everything back. False, with a message written, when
// there is no console or the window is smaller than 80x24.
bool open_windows_console();

// Shows what changed in the screen model since the last frame.
void update_windows_console();

// Something other than the screen model wrote on the console (a print to
// CON): its cells and cursor are no longer known, and the next frame
// writes them all.
void forget_console_cells();

// Puts the console's modes, cursor and colours back as they were found;
// safe to call more than once and from the console's control handler.
void close_windows_console();

// Writes text to standard error (or the console when that is closed).
void write_error(const char* text);

// Whether standard output is the console the screen is shown on.
bool output_is_console();
