// The eight movement keys.
#pragma once
#include <stdint.h>

#include "state/reentry.h"

// Limits view.top_line to 0 through entry_count() - 24, or to 0 when that is negative.
void clamp_top_line();
Reentry pan_left(uint8_t);
Reentry pan_right(uint8_t);
Reentry go_to_top(uint8_t);
Reentry go_to_end(uint8_t);
Reentry page_back(uint8_t);
Reentry page_forward(uint8_t);
Reentry line_back(uint8_t);
Reentry line_forward(uint8_t);
