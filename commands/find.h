// F and C: find a text without regard to the case of a-z, and find it again
// from the line below the top line.
#pragma once
#include <stdint.h>

#include "commands/field_editor.h"
#include "state/reentry.h"

extern PromptField find_field;
// Bytes of the search text accepted last.
extern uint16_t search_length;

Reentry find_text(uint8_t);
Reentry find_next(uint8_t);
// Whether the (upper-cased) search text occurs in the line from the given
// byte on, comparing a-z without regard to case.
bool match_in_line(const uint8_t* from);
