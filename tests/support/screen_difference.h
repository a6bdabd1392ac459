// Compares what a terminal emulator shows with a PC text screen: each
// cell's glyph (code page 437 in UTF-8), background, and for cells that
// are not blank the foreground and blink; the cursor; and, on a terminal
// larger than 80x25, that everything beyond the screen is blank in the
// terminal's own colours.
#pragma once
#include <string>

#include "console/screen_model.h"
#include "support/virtual_terminal.h"

namespace pagina_test {

// The palette index a PC colour number (0-15) is shown in.
int ansi_index(int pc_colour);
// The PC colour number's red, green and blue on a VGA.
Rgb vga_rgb(int pc_colour);

// How the viewer was to send colours: as the 16 ANSI palette indexes, or
// as the VGA's own colours in 24 bits (COLORTERM=truecolor).
enum class ScreenColours { ansi, vga_rgb };

// The first difference, described, or "" when the terminal shows exactly
// these cells (and this cursor when check_cursor is set), in colours sent
// the way colours says. With top_row 1 the terminal shows the screen
// from its row 1 on (a terminal of 24 rows): screen row r on terminal row
// r - 1.
std::string screen_difference(const VirtualTerminal& terminal,
                              const Cell (&cells)[screen_rows][screen_columns], int cursor_row,
                              int cursor_column, bool check_cursor = true,
                              ScreenColours colours = ScreenColours::ansi, int top_row = 0);

}  // namespace pagina_test
