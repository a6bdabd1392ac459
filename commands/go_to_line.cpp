/*
 * Asks for a line number in a four-cell field on the status row and moves the view's top line
 * there. edit_field fills the field, read_line_number parses it and put_line_on_top applies the
 * result. Each way out asks for a full redraw, since the prompt has overwritten the status row.
 */
#include "commands/go_to_line.h"

#include "console/console.h"
#include "console/pc_keys.h"
#include "display/display.h"
#include "document/document_image.h"
#include "state/view_state.h"

namespace {
uint8_t line_cells[4 + 1];

// A CR, then "Enter line number:"; the spaces after it to column 78 are
// written by write_status_prompt.
constexpr char LinePrompt[] = "\rEnter line number:";

bool is_digit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}
}  // namespace

PromptField line_field = {4, line_cells};

bool read_line_number(const PromptField& field, uint16_t& number) {
    uint8_t i = 0;
    while (field.buffer[i] == ' ') {
        if (++i == 3 + 1) return false;  // a fourth leading space
    }
    if (!is_digit(field.buffer[i])) return false;
    number = 0;
    for (; i < field.capacity && is_digit(field.buffer[i]); ++i) {
        number = static_cast<uint16_t>(number * 10 + (field.buffer[i] - '0'));
    }
    // Four digits fill the field, at most 9999; otherwise the next cell decides, so "12a" gives
    // false though number already holds 12.
    if (i == field.capacity) return true;
    return field.buffer[i] == ' ' || field.buffer[i] == 0;
}

Reentry go_to_line(uint8_t) {
    write_status_prompt(LinePrompt);
    set_cursor(status_row, 19);
    Key ended = edit_field(line_field);
    if (ended.character != pc_key::char_enter) return Reentry::redraw_all;
    if (line_field.buffer[0] == 0) return Reentry::redraw_all;
    uint16_t number;
    if (!read_line_number(line_field, number)) return Reentry::redraw_all;
    put_line_on_top(number);
    return Reentry::redraw_all;
}

bool put_line_on_top(uint16_t number) {
    if (number > entry_count()) return false;
    // top_line counts from 0, so 12 gives 11; the column offset stays as it was.
    view.top_line = static_cast<int16_t>(number == 0 ? 0 : number - 1);
    return true;
}
