// The viewer's position and running text attribute, global for the run.
// The display draws from it, the movement keys and the commands move it.
#pragma once
#include <stdint.h>

struct ViewState {
    int16_t top_line;       // document line shown on screen row 1
    int16_t column_offset;  // leading bytes of each line skipped when drawn
    uint8_t text_attr;      // attribute of document text and page blanks
};

// The view as every run starts with it.
constexpr ViewState start_view = {0, 0, 0x07};

extern ViewState view;
