// The console services acting on the screen model, with the effects of the
// PC BIOS video services on page 0 of an 80x25 text screen.
#include "console/screen_model.h"

#include "console/console.h"

ScreenModel screen;

namespace {
constexpr uint8_t blank_attr = 0x07;

void note_scroll(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                 bool up) {
    if (screen.scroll_count == scroll_log_capacity) {
        screen.scroll_overflowed = true;
        return;
    }
    screen.scroll_log[screen.scroll_count++] = {top, left, bottom, right, count, up};
}

// Keeps a window inside the screen, as the BIOS does with corners past the
// edge.
bool clip_window(uint8_t& top, uint8_t& left, uint8_t& bottom, uint8_t& right) {
    if (bottom >= screen_rows) bottom = screen_rows - 1;
    if (right >= screen_columns) right = screen_columns - 1;
    return top <= bottom && left <= right;
}

void scroll_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                   uint8_t attr, bool up) {
    if (!clip_window(top, left, bottom, right)) return;
    int height = bottom - top + 1;
    if (count == 0 || count > height) count = static_cast<uint8_t>(height);
    note_scroll(top, left, bottom, right, count, up);
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int source = up ? row + count : row - count;
        bool from_inside = up ? source <= bottom : source >= top;
        for (int column = left; column <= right; ++column) {
            screen.cells[row][column] =
                from_inside ? screen.cells[source][column] : Cell{' ', attr};
        }
    }
}

// The teletype's scroll when the cursor leaves the bottom row: the whole
// screen moves up and the new row takes the attribute of the cell at the
// cursor.
void teletype_scroll() {
    uint8_t attr = screen.cells[screen_rows - 1][screen.cursor_column].attr;
    scroll_window(0, 0, screen_rows - 1, screen_columns - 1, 1, attr, true);
}

void teletype_line_feed() {
    if (screen.cursor_row == screen_rows - 1) {
        teletype_scroll();
    } else {
        ++screen.cursor_row;
    }
}
}  // namespace

void reset_screen() {
    for (auto& row : screen.cells) {
        for (Cell& cell : row) cell = {' ', blank_attr};
    }
    screen.cursor_row = 0;
    screen.cursor_column = 0;
    screen.scroll_count = 0;
    screen.scroll_overflowed = false;
}

void model_set_cursor(uint8_t row, uint8_t column) {
    screen.cursor_row = row;
    screen.cursor_column = column;
}

CursorPos model_get_cursor() {
    return {screen.cursor_row, screen.cursor_column};
}

void model_scroll_window_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                      uint8_t attr) {
    scroll_window(top, left, bottom, right, count, attr, true);
}

void model_scroll_window_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                        uint8_t attr) {
    scroll_window(top, left, bottom, right, count, attr, false);
}

void model_write_cells(uint8_t character, uint8_t attr, uint16_t count) {
    // The cells run on from the cursor, across row ends, and stop at the
    // end of the screen.
    if (screen.cursor_row >= screen_rows || screen.cursor_column >= screen_columns) return;
    int cell = screen.cursor_row * screen_columns + screen.cursor_column;
    for (uint16_t i = 0; i < count && cell < screen_rows * screen_columns; ++i, ++cell) {
        screen.cells[cell / screen_columns][cell % screen_columns] = {character, attr};
    }
}

void model_teletype(uint8_t character) {
    switch (character) {
        case 0x0D:
            screen.cursor_column = 0;
            return;
        case 0x0A:
            teletype_line_feed();
            return;
        case 0x08:
            if (screen.cursor_column > 0) --screen.cursor_column;
            return;
        case 0x07:
            return;  // the bell makes no mark
        default:
            break;
    }
    if (screen.cursor_row >= screen_rows || screen.cursor_column >= screen_columns) return;
    screen.cells[screen.cursor_row][screen.cursor_column].character = character;
    if (++screen.cursor_column == screen_columns) {
        screen.cursor_column = 0;
        teletype_line_feed();
    }
}
