// Brings a terminal up to date with the screen model. It keeps a picture
// of what the terminal shows and sends only the difference: unchanged
// cells are skipped, colours are sent only when they change, the cursor is
// moved only when it must be and by the shortest way from where it is, and
// rows the model scrolled are scrolled by the terminal itself, in a scroll
// region over the window of the model's scroll record. The region stays
// set between frames; leave_terminal (or sequences::leave_sequence) puts
// it back, and a repaint starts by resetting it.
//
// Every cell is shown as its code page 437 glyph in UTF-8 in the PC's own
// colours, never the terminal's default: the 16 ANSI colours (foreground
// 8-15 as the bright colours 90-97), or the VGA palette as 24-bit colour;
// background from bits 4-6, bit 7 as blink. The screen is the terminal's
// top-left 80x25 cells, or on a terminal of 24 rows its rows 1-24. On a
// terminal whose erases, deletes and scrolls leave its own colours (no
// bce), no cell's colour is left to them: such cells are written. The
// bytes themselves are in terminal_sequences.h.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "console/screen_diff.h"
#include "console/screen_model.h"
#include "terminal/terminal_sequences.h"

// The smallest terminal frames are written to. A terminal one row short of
// the screen shows screen rows 1-24 (the page and the status row) on its
// rows 0-23: the banner is left out.
constexpr uint16_t least_terminal_rows = screen_rows - 1;
constexpr uint16_t least_terminal_columns = screen_columns;

// What the terminal is known to show.
struct TerminalPicture {
    // The cells as sent; a blank (0x00 or space) is kept as a space. A
    // cell of character 0 is one whose colour is not known: a terminal
    // without background colour erase filled it in its own colours. Not
    // known: the next frame paints every cell. Its top row is the screen
    // row on the terminal's first row: 1 on a terminal of 24 rows, else 0.
    // Rows above it are not shown; every row and the scroll region here
    // count in screen rows.
    ScreenShadow shadow;
    // The terminal's cursor; column 80 is just past the last column
    // (where the terminal may hold a pending line wrap).
    uint8_t cursor_row;
    uint8_t cursor_column;
    bool cursor_known;
    // The current colours, as a PC attribute.
    uint8_t pen;
    bool pen_known;
    // What the terminal's save slot holds: a cursor position and colours.
    uint8_t saved_row;
    uint8_t saved_column;
    uint8_t saved_pen;
    bool saved_pen_known;
    bool saved_known;
    // The scroll region: terminal rows region_top to region_bottom.
    uint16_t region_top;
    uint16_t region_bottom;
    bool region_known;
    // The terminal's size; at least 80x24 while frames are written.
    uint16_t terminal_rows;
    uint16_t terminal_columns;
    // How colours are sent; forget_terminal keeps it.
    sequences::ColourMode colours;
    // Whether erased, deleted and scrolled-in cells take the current
    // background (terminfo's bce). Where they do not, the frames leave no
    // cell's colour to an erase, a delete, a scroll or a line feed: they
    // write every such cell themselves. forget_terminal keeps it.
    bool erase_fills_colour;
    // Whether the terminal repeats the character before (REP, CSI n b):
    // where erases leave its own colours, a run of blanks is then one
    // space repeated. forget_terminal keeps it.
    bool repeats_character;
    // The terminal's one cursor save slot is not the frames' to use: on
    // the alternate screen some terminals keep in it the cursor of their
    // own screen, to put back when it comes back. forget_terminal keeps it.
    bool keep_save_slot;
};

// Enough for any frame, the first included: at most 3 bytes of glyph and
// 40 of colours a cell in 24-bit colour, and the moves and erases.
constexpr size_t frame_buffer_size = 131072;

// Forgets what the terminal shows, so that the next frame paints the whole
// screen (at start, after a resize, after something else wrote on the
// terminal). The colour mode stays.
void forget_terminal(TerminalPicture& shown, uint16_t rows, uint16_t columns);

// Writes into out the bytes that turn what the terminal shows into the
// model's cells and cursor, updates the picture, and takes the model's
// scroll log (empty afterwards). Gives the number of bytes, 0 when the
// terminal is already up to date.
size_t write_frame(TerminalPicture& shown, ScreenModel& model, uint8_t* out, size_t capacity);

// Writes sequences::leave_sequence (scroll region back to the whole screen,
// the cursor where it is, the terminal's own colours; with keep_save_slot
// sequences::leave_keeping_save_slot, the cursor home) if a frame was
// written since the terminal was last forgotten, and forgets the terminal,
// so that a frame after it repaints everything. For every way out, at a
// resize, and before anything else writes on the terminal.
size_t leave_terminal(TerminalPicture& shown, uint8_t* out, size_t capacity);

// The SGR sequence for a PC attribute, from no known colours ("\x1b[0;...m"),
// as the frame writer sends it; out holds attribute_sequence_size bytes.
// For tests and tools.
constexpr size_t attribute_sequence_size = 48;
size_t attribute_sequence(uint8_t attr, uint8_t* out,
                          sequences::ColourMode mode = sequences::ColourMode::ansi);
