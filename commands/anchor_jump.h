// F1 to F10: bring the next anchor marker of a name to the top-left corner.
#pragma once
#include <stdint.h>

#include "state/reentry.h"

Reentry jump_to_anchor(uint8_t anchor_name);
