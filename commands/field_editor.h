// The one-line field editor that the prompts of go to line, find and print
// share. A field's text runs from cell 0 to its first zero cell.
#pragma once
#include <stdint.h>

#include "console/console.h"

struct PromptField {
    uint8_t capacity;  // character cells of the field
    uint8_t* buffer;   // capacity cells, then a terminator that stays zero
};

constexpr uint8_t field_attr = 0x70;

// Overwrite (0) or insert (1), one mode for every field for the whole run.
extern uint8_t insert_mode;

// Edits the field at the cursor until Enter or Esc, and gives that key.
Key edit_field(PromptField& field);
void clear_field(PromptField& field);
// Whether edit_field acts on the key: Enter, Esc, Backspace, a typed
// character, or one of the keys that move in the field or change it.
bool is_editing_key(Key key);

// Writes a status row prompt with teletype, up to its zero byte, then
// spaces up to column 78, so that the prompt covers columns 0 to 78 and
// leaves the cursor on column 79. A prompt starts with a CR, which takes the
// cursor from column 79, where the status line leaves it, to column 0.
void write_status_prompt(const char* prompt);

// Empties the three prompt fields and puts the editor and the search back
// as the program starts with them.
void reset_command_state();
