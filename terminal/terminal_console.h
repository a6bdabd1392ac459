// The terminal build's console: the screen model shown on the controlling
// terminal (read_key, declared in console/console.h, is defined here).
#pragma once

// Takes the terminal's size; the first frame paints the whole screen.
// Call after open_terminal.
void start_terminal_screen();

// Sends what changed in the screen model since the last frame.
void update_terminal();
