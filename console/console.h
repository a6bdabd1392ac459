// The seven text console services the viewer draws and reads keys through.
// Each build links exactly one implementation: the screen model (the
// terminal, Windows and web builds, and the tests) or the PC BIOS (the DOS
// build).
#pragma once
#include <stdint.h>

struct CursorPos {
    uint8_t row;
    uint8_t column;
};

// A key as the PC keyboard service reports it: position (scan) code and
// character code.
struct Key {
    uint8_t scan;
    uint8_t character;
};

// Moves the visible cursor; the next write acts there.
void set_cursor(uint8_t row, uint8_t column);
CursorPos get_cursor();
// Moves the rows of the window up (down) by count; the freed rows become
// spaces in attr. Count 0 blanks the whole window.
void scroll_window_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                      uint8_t count, uint8_t attr);
void scroll_window_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                        uint8_t count, uint8_t attr);
// Writes character and attribute into count cells from the cursor
// rightwards; the cursor does not move.
void write_cells(uint8_t character, uint8_t attr, uint16_t count);
// Writes the character at the cursor, keeping the cell's attribute, and
// advances the cursor; CR goes to column 0, LF one row down.
void teletype(uint8_t character);
// Waits for a key.
Key read_key();
