#include "support/screen_difference.h"

#include <cstdio>

#include "console/cp437.h"

namespace pagina_test {

int ansi_index(int pc_colour) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[pc_colour & 7] + ((pc_colour & 8) != 0 ? 8 : 0);
}

std::string screen_difference(const VirtualTerminal& vt,
                              const Cell (&cells)[screen_rows][screen_columns], int cursor_row,
                              int cursor_column, bool check_cursor) {
    char text[240];
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            Cell cell = cells[row][column];
            bool blank = cell.character == 0 || cell.character == ' ';
            uint32_t glyph = blank ? uint32_t{' '} : cp437_to_unicode(cell.character);
            int bg = ansi_index((cell.attr >> 4) & 7);
            int fg = ansi_index(cell.attr & 0x0F);
            bool blink = (cell.attr & 0x80) != 0;
            bool same = vt.glyph(row, column) == glyph && vt.background(row, column) == bg;
            if (!blank) same = same && vt.foreground(row, column) == fg && vt.blink(row, column) == blink;
            if (!same) {
                snprintf(text, sizeof text,
                         "cell (%d,%d): screen byte %02X attr %02X; terminal U+%04X fg %d bg %d "
                         "blink %d; terminal row: %s",
                         row, column, cell.character, cell.attr, vt.glyph(row, column),
                         vt.foreground(row, column), vt.background(row, column),
                         vt.blink(row, column) ? 1 : 0, vt.row_text(row).c_str());
                return text;
            }
        }
    }
    if (check_cursor && (vt.cursor_row() != cursor_row || vt.cursor_column() != cursor_column)) {
        snprintf(text, sizeof text, "cursor: screen (%d,%d), terminal (%d,%d)", cursor_row,
                 cursor_column, vt.cursor_row(), vt.cursor_column());
        return text;
    }
    for (int row = 0; row < vt.rows(); ++row) {
        for (int column = 0; column < vt.columns(); ++column) {
            if (row < screen_rows && column < screen_columns) continue;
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
