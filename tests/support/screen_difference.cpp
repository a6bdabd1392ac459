/*
 * Compares an expected PC text screen with the emulator's grid and stops at the first mismatch,
 * returning a sentence that describes it. Cells are checked first, then the cursor, then the area
 * outside the screen, so a wrong cell hides a wrong cursor. Cell colours go through one helper
 * that works either by palette index or by exact RGB value. No result is kept between calls.
 */
#include "support/screen_difference.h"

#include <cstdio>

#include "console/cp437.h"

namespace pagina_test {

// PC colours hold blue in bit 0 and red in bit 2, ANSI colours the reverse, so the table swaps
// those two bits, and the bright bit adds 8. PC colour 9 gives ansi[1] + 8 = 12.
int ansi_index(int pc_colour) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[pc_colour & 7] + ((pc_colour & 8) != 0 ? 8 : 0);
}

Rgb vga_rgb(int pc_colour) {
    // Entry 6 is brown: its green is halved to 0x55 where the pattern of the other entries would
    // give 0xAA.
    static const Rgb vga[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    return vga[pc_colour & 15];
}

namespace {
// The terminal shows a cell's colour as the PC colour: the palette index
// it stands for, or the exact 24-bit colour.
bool shows_colour(const VirtualTerminal& vt, int row, int column, bool foreground, int pc_colour,
                  ScreenColours colours) {
    int index = foreground ? vt.foreground(row, column) : vt.background(row, column);
    if (colours == ScreenColours::ansi) return index == ansi_index(pc_colour);
    // The index must say that the colour was sent as RGB; a palette colour with the same RGB value
    // does not pass.
    Rgb rgb = foreground ? vt.foreground_rgb(row, column) : vt.background_rgb(row, column);
    return index == rgb_colour && rgb == vga_rgb(pc_colour);
}
}  // namespace

std::string screen_difference(const VirtualTerminal& vt,
                              const Cell (&cells)[screen_rows][screen_columns], int cursor_row,
                              int cursor_column, bool check_cursor, ScreenColours colours,
                              int top_row) {
    char text[400];
    for (int screen_row = top_row; screen_row < screen_rows; ++screen_row) {
        const int row = screen_row - top_row;
        for (int column = 0; column < screen_columns; ++column) {
            Cell cell = cells[screen_row][column];
            bool blank = cell.character == 0 || cell.character == ' ';
            uint32_t glyph = blank ? uint32_t{' '} : cp437_to_unicode(cell.character);
            // Bit 7 is blink, which leaves three bits for the background: attribute 0x9E is
            // blinking colour 14 on colour 1.
            bool blink = (cell.attr & 0x80) != 0;
            bool same = vt.glyph(row, column) == glyph &&
                        shows_colour(vt, row, column, false, (cell.attr >> 4) & 7, colours);
            // A blank cell shows no foreground, so differences in its foreground or blink are let
            // through.
            if (!blank) {
                same = same && shows_colour(vt, row, column, true, cell.attr & 0x0F, colours) &&
                       vt.blink(row, column) == blink;
            }
            if (!same) {
                snprintf(text, sizeof text,
                         "cell (%d,%d) of the terminal: screen byte %02X attr %02X; terminal U+%04X fg %d "
                         "(%02X%02X%02X) bg %d (%02X%02X%02X) blink %d; terminal row: %s",
                         row, column, cell.character, cell.attr, vt.glyph(row, column),
                         vt.foreground(row, column), vt.foreground_rgb(row, column).red,
                         vt.foreground_rgb(row, column).green, vt.foreground_rgb(row, column).blue,
                         vt.background(row, column), vt.background_rgb(row, column).red,
                         vt.background_rgb(row, column).green, vt.background_rgb(row, column).blue,
                         vt.blink(row, column) ? 1 : 0, vt.row_text(row).c_str());
                return text;
            }
        }
    }
    // The expected cursor is in screen rows: with top_row 1, screen row 24 must be terminal row
    // 23.
    if (check_cursor &&
        (vt.cursor_row() != cursor_row - top_row || vt.cursor_column() != cursor_column)) {
        snprintf(text, sizeof text, "cursor: screen (%d,%d), terminal (%d,%d)", cursor_row,
                 cursor_column, vt.cursor_row(), vt.cursor_column());
        return text;
    }
    for (int row = 0; row < vt.rows(); ++row) {
        for (int column = 0; column < vt.columns(); ++column) {
            // Cells inside the screen were compared above; only those below it or to its right are
            // left to check.
            if (row + top_row < screen_rows && column < screen_columns) continue;
            if (vt.glyph(row, column) != ' ' || vt.background(row, column) != default_colour) {
                snprintf(text, sizeof text, "cell (%d,%d) beyond the screen is not blank", row,
                         column);
                return text;
            }
        }
    }
    return "";
}

}  // namespace pagina_test
