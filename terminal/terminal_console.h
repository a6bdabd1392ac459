// The terminal build's console: the screen model shown on the controlling
// terminal (read_key, declared in console/console.h, is defined here).
#pragma once

// Takes the terminal's size; the first frame paints the whole screen.
// Call after open_terminal.
void start_terminal_screen();

// Sends what changed in the screen model since the last frame. Nothing
// while the viewer is in the background; on a terminal smaller than 80x24
// one line saying how large it must be.
void update_terminal();

// At quitting, where the screen is left on the terminal (no alternate
// screen): the last frame, on a terminal smaller than 80x24 the cells
// that fit on it, then the terminal's cursor to the start of the cleared
// status row (the last row of a smaller terminal), where a shell's prompt
// then starts. The screen model's cursor stays where quitting left it.
void finish_terminal_screen();
