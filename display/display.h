// Drawing the screen from the view state and the document: the header row,
// the page area with its markup and sideways skip, the status row, and the
// one-row scrolls of the page area.
#pragma once
#include <stdint.h>

#include "console/pc_screen.h"

constexpr uint8_t banner_attr = 0x0F;
constexpr uint8_t status_attr = 0x0F;
// The banner on the first row, the status line on the last, the page
// between them.
constexpr uint8_t banner_row = 0;
constexpr uint8_t first_page_row = banner_row + 1;
constexpr uint8_t status_row = screen_rows - 1;
constexpr uint8_t last_page_row = status_row - 1;
constexpr uint8_t last_column = screen_columns - 1;
constexpr int16_t page_rows = last_page_row - first_page_row + 1;

// Draws at most 80 cells of a line from the given byte onto screen row
// draw_row (1 to 23).
void draw_line(uint16_t draw_row, const uint8_t* from);
// Draws one document line onto draw_row the way the page draws its rows:
// the first column_offset bytes are passed over raw; a line end among them
// leaves the row untouched.
void draw_document_line(uint16_t draw_row, uint16_t line);
// Draws the 23 page rows from top_line.
void draw_page();
// Clears the page area in text_attr and draws the header row.
void draw_frame();
// Fills the Row and Col slots and draws the status row; leaves the cursor
// on row 24, column 79.
void draw_status();
void scroll_page_up();
void scroll_page_down();
