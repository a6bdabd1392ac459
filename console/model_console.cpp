// The console's video services on the screen model: the terminal build and
// the tests draw through these. read_key is each build's own.
#include "console/console.h"
#include "console/screen_model.h"

void set_cursor(uint8_t row, uint8_t column) {
    model_set_cursor(row, column);
}

CursorPos get_cursor() {
    return model_get_cursor();
}

void scroll_window_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                      uint8_t attr) {
    model_scroll_window_up(top, left, bottom, right, count, attr);
}

void scroll_window_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                        uint8_t attr) {
    model_scroll_window_down(top, left, bottom, right, count, attr);
}

void write_cells(uint8_t character, uint8_t attr, uint16_t count) {
    model_write_cells(character, attr, count);
}

void teletype(uint8_t character) {
    model_teletype(character);
}
