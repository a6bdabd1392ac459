/*
 * Searches from one byte past the corner, so repeated jumps move on; without a match the view
 * stays put.
 */
#include "commands/anchor_jump.h"

#include "commands/line_search.h"
#include "state/view_state.h"

Reentry jump_to_anchor(uint8_t anchor_name) {
    LineMatch match = search_cyclic(view.top_line, static_cast<uint16_t>(view.column_offset + 1), anchor_name);
    if (match.line >= 0) {
        view.top_line = match.line;
        view.column_offset = match.column;
    }
    return Reentry::redraw_all;
}
