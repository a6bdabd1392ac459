/*
 * Asks for a text on the status row and scrolls the view to the next line holding it. find_text
 * upper-cases the typed field in place and records its length; search_cyclic then calls back
 * match_in_line, which relies on both. find_next reuses them without asking.
 */
#include "commands/find.h"

#include "commands/line_search.h"
#include "console/console.h"
#include "console/pc_keys.h"
#include "display/display.h"
#include "document/markup.h"
#include "state/view_state.h"

namespace {
uint8_t find_cells[63 + 1];

// A CR, then "Enter string:"; the spaces after it to column 78 are written
// by write_status_prompt.
constexpr char FindPrompt[] = "\rEnter string:";

uint8_t fold(uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 0x20) : byte;
}

Reentry search(int16_t start_line, uint16_t first_byte) {
    LineMatch match = search_cyclic(start_line, first_byte, sought_find_text);
    if (match.line >= 0) {
        view.top_line = match.line;
        view.column_offset = 0;
    }
    return Reentry::redraw_all;
}
}  // namespace

PromptField find_field = {63, find_cells};
uint16_t search_length = 0;

bool match_in_line(const uint8_t* from) {
    const uint8_t* text = find_field.buffer;
    if (text[0] == 0) return false;
    for (const uint8_t* start = from; *start != carriage_return; ++start) {
        if (fold(*start) != text[0]) continue;
        uint16_t i = 1;
        for (; i < search_length; ++i) {
            // The line ends inside the text, so no later start in it has room either.
            if (start[i] == carriage_return) return false;
            if (fold(start[i]) != text[i]) break;
        }
        if (i == search_length) return true;
    }
    return false;
}

Reentry find_text(uint8_t) {
    write_status_prompt(FindPrompt);
    set_cursor(status_row, 15);
    Key ended = edit_field(find_field);
    // Esc has emptied the field, so a later find_next matches nothing.
    if (ended.character != pc_key::char_enter) return Reentry::redraw_all;
    if (find_field.buffer[0] == 0) return Reentry::redraw_all;
    uint16_t length = 0;
    while (length < find_field.capacity && find_field.buffer[length] != 0) ++length;
    search_length = length;
    for (uint16_t i = 0; i < length; ++i) find_field.buffer[i] = fold(find_field.buffer[i]);
    // Starts one byte past the view's left edge: with offset 0, a match at byte 0 of the top line
    // is reached only after wrapping round.
    return search(view.top_line, static_cast<uint16_t>(view.column_offset + 1));
}

Reentry find_next(uint8_t) {
    return search(static_cast<int16_t>(view.top_line + 1), 0);
}
