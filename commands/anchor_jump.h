// F1 to F10: bring the next anchor marker of a name to the top-left corner.
#pragma once
#include <stdint.h>

#include "viewer/main_loop.h"

Reentry jump_to_anchor(uint8_t anchor_name);
// Looks for the marker '~' '#' name in the line from the given byte up to
// its CR; gives the address of the marker's '~', or null.
const uint8_t* find_anchor_in_line(const uint8_t* from, uint8_t anchor_name);
