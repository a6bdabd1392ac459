// The viewer's position and running text attribute, global for the run.
#pragma once
#include <stdint.h>

struct ViewState {
    int16_t top_line;       // document line shown on screen row 1
    int16_t column_offset;  // leading bytes of each line skipped when drawn
    uint16_t draw_row;      // screen row, 1 to 23, that draw_line draws on
    uint8_t text_attr;      // attribute of document text and page blanks
};

extern ViewState view;
