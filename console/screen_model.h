// The PC text screen as a model: 80x25 cells of character and attribute and
// a cursor, with the effects of the BIOS video services. The console services
// of model_console.cpp act on it; the terminal layer shows it, tests read it.
#pragma once
#include <stdint.h>

#include "console/console.h"
#include "console/pc_screen.h"

struct Cell {
    uint8_t character;
    uint8_t attr;
};

// One scroll of a window, as the video services were asked for it. The
// terminal and Windows builds follow the log (console/screen_diff.h) to
// move rows on their own screens instead of sending them again.
struct ScrollRecord {
    uint8_t top, left, bottom, right;
    uint8_t count;
    bool up;
};

constexpr int scroll_log_capacity = 8;

struct ScreenModel {
    Cell cells[screen_rows][screen_columns];
    uint8_t cursor_row;
    uint8_t cursor_column;
    // Scrolls since the log was last taken; when more happened than it
    // holds, overflowed is set and the log is not to be trusted.
    ScrollRecord scroll_log[scroll_log_capacity];
    uint8_t scroll_count;
    bool scroll_overflowed;
};

extern ScreenModel screen;

// Every cell a space in 0x07, cursor at (0, 0), empty scroll log.
void reset_screen();

// What the video services of console.h do to the model, under names of
// their own: model_console.cpp makes them the console services, and a
// build that checks every call (the viewer fuzz target) puts its own
// services in front of them.
void model_set_cursor(uint8_t row, uint8_t column);
CursorPos model_get_cursor();
void model_scroll_window_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                            uint8_t attr);
void model_scroll_window_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                              uint8_t attr);
void model_write_cells(uint8_t character, uint8_t attr, uint16_t count);
void model_teletype(uint8_t character);
