// The PC text screen as a model: 80x25 cells of character and attribute and
// a cursor, with the effects of the BIOS video services. The console services
// in screen_model.cpp act on it; the terminal layer shows it, tests read it.
#pragma once
#include <stdint.h>

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

struct Cell {
    uint8_t character;
    uint8_t attr;
};

// One scroll of a window, as the video services were asked for it. The
// terminal layer uses the log to move rows with a scroll region instead of
// sending them again.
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
