// Console services that check every call the viewer makes against the
// uses the viewer has for them, then act on the screen model. The model
// itself clips silently, so without these checks a write past a row's end
// or a cursor off the screen would go unseen. They stand in front of the
// model's operations (model_* of console/screen_model.h) in the place of
// console/model_console.cpp.
#include "console/console.h"
#include "console/screen_model.h"
#include "fuzz_check.h"
#include "state/view_state.h"

namespace {
bool is_page_area(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    return top == 1 && left == 0 && bottom == 23 && right == 79;
}

void check_cursor_on_screen(const char* service) {
    FUZZ_CHECK(screen.cursor_row < screen_rows && screen.cursor_column < screen_columns,
               "%s with the cursor off the screen at (%u, %u)", service,
               unsigned{screen.cursor_row}, unsigned{screen.cursor_column});
}
}  // namespace

void set_cursor(uint8_t row, uint8_t column) {
    FUZZ_CHECK(row < screen_rows && column < screen_columns, "set_cursor(%u, %u) off the screen",
               unsigned{row}, unsigned{column});
    model_set_cursor(row, column);
}

CursorPos get_cursor() {
    return model_get_cursor();
}

// The page moves up one row, in the running text attribute; nothing else
// scrolls up.
void scroll_window_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                      uint8_t attr) {
    FUZZ_CHECK(is_page_area(top, left, bottom, right) && count == 1 && attr == view.text_attr,
               "scroll_window_up(%u, %u, %u, %u, count %u, attr %02x) is no page scroll",
               unsigned{top}, unsigned{left}, unsigned{bottom}, unsigned{right}, unsigned{count},
               unsigned{attr});
    model_scroll_window_up(top, left, bottom, right, count, attr);
}

// The page moves down one row or is blanked, in the running attribute; the
// status row is blanked in 0x07 at quitting.
void scroll_window_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                        uint8_t attr) {
    const bool page = is_page_area(top, left, bottom, right) && count <= 1 && attr == view.text_attr;
    const bool status = top == 24 && left == 0 && bottom == 24 && right == 79 && count == 0 &&
                        attr == 0x07;
    FUZZ_CHECK(page || status,
               "scroll_window_down(%u, %u, %u, %u, count %u, attr %02x) is neither a page "
               "scroll nor the status row's clearing",
               unsigned{top}, unsigned{left}, unsigned{bottom}, unsigned{right}, unsigned{count},
               unsigned{attr});
    model_scroll_window_down(top, left, bottom, right, count, attr);
}

// Cells run from the cursor rightwards and must end on the cursor's row.
void write_cells(uint8_t character, uint8_t attr, uint16_t count) {
    check_cursor_on_screen("write_cells");
    FUZZ_CHECK(count >= 1 && screen.cursor_column + count <= screen_columns,
               "write_cells of %u cells from column %u runs past the row's end", unsigned{count},
               unsigned{screen.cursor_column});
    model_write_cells(character, attr, count);
}

// The prompts never let the teletype wrap a row or scroll the screen.
void teletype(uint8_t character) {
    check_cursor_on_screen("teletype");
    if (character == 0x0A) {
        FUZZ_CHECK(screen.cursor_row < screen_rows - 1, "a line feed on the last row scrolls the screen");
    } else if (character != 0x0D && character != 0x08 && character != 0x07) {
        FUZZ_CHECK(screen.cursor_column < screen_columns - 1,
                   "teletype of %02x on column 79 wraps the cursor", unsigned{character});
    }
    model_teletype(character);
}
