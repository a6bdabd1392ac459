// Brings a terminal up to date with the screen model. It keeps a picture
// of what the terminal shows and sends only the difference: unchanged
// cells are skipped, colours are sent only when they change, the cursor is
// moved only when it must be, and a one-row scroll of the page area
// (rows 1-23) is done by the terminal itself in a scroll region.
//
// Every cell is shown as its code page 437 glyph in UTF-8 in the PC's own
// colours: explicit ANSI colours always (never the terminal's default),
// foreground 8-15 as the bright colours 90-97, background from bits 4-6,
// bit 7 as blink. The screen is the terminal's top-left 80x25 cells.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "console/screen_model.h"

// What the terminal is known to show.
struct TerminalPicture {
    // The cells as sent; a blank (0x00 or space) is kept as a space.
    Cell cells[screen_rows][screen_columns];
    bool cells_known;  // false: unknown, the next frame paints every cell
    // The terminal's cursor; column 80 is just past the last column
    // (where the terminal may hold a pending line wrap).
    uint8_t cursor_row;
    uint8_t cursor_column;
    bool cursor_known;
    // The current colours, as a PC attribute.
    uint8_t pen;
    bool pen_known;
    // The terminal's size; at least 80x25 while frames are written.
    uint16_t terminal_rows;
    uint16_t terminal_columns;
};

// Enough for any frame, the first included.
constexpr size_t frame_buffer_size = 65536;

// Forgets what the terminal shows, so that the next frame paints the whole
// screen (at start and after a resize).
void forget_terminal(TerminalPicture& shown, uint16_t rows, uint16_t columns);

// Writes into out the bytes that turn what the terminal shows into the
// model's cells and cursor, updates the picture, and takes the model's
// scroll log (empty afterwards). Gives the number of bytes, 0 when the
// terminal is already up to date.
size_t write_frame(TerminalPicture& shown, ScreenModel& model, uint8_t* out, size_t capacity);

// The SGR sequence for a PC attribute, from no known colours ("\x1b[0;...m"),
// as the frame writer sends it. For tests and tools.
size_t attribute_sequence(uint8_t attr, uint8_t* out);
