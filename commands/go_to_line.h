// N: asks for a line number on the status row and puts that line on top.
#pragma once
#include <stdint.h>

#include "commands/field_editor.h"
#include "state/reentry.h"

extern PromptField line_field;

Reentry go_to_line(uint8_t);
// Reads the field's number: up to 3 leading spaces, then digits up to a
// space, an empty cell or the field's end. Gives false when the text is no
// number.
bool read_line_number(const PromptField& field, uint16_t& number);
// Puts line `number` (counted from 1; 0 is taken as 1) on top, as N does
// with it, without the bound of the movement keys; false, with nothing
// changed, for a number past the last line.
bool put_line_on_top(uint16_t number);
