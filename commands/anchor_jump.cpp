#include "commands/anchor_jump.h"

#include "commands/line_search.h"
#include "document/markup.h"
#include "viewer/view_state.h"

namespace {
uint8_t sought_name;

// The largest position column_offset can hold.
constexpr int32_t column_limit = 0x7FFF;

bool anchor_from(const uint8_t* line, const uint8_t* from, int16_t& column) {
    const uint8_t* marker = find_anchor_in_line(from, sought_name);
    if (marker == nullptr) return false;
    // A marker further into its line than column_offset can reach is passed
    // over, with every later one in the line: stored, its position would
    // turn negative and the next search would start before the line.
    if (marker - line > column_limit) return false;
    column = static_cast<int16_t>(marker - line);
    return true;
}
}  // namespace

Reentry jump_to_anchor(uint8_t anchor_name) {
    sought_name = anchor_name;
    LineMatch match =
        search_cyclic(view.top_line, static_cast<uint16_t>(view.column_offset + 1), anchor_from);
    if (match.line >= 0) {
        view.top_line = match.line;
        view.column_offset = match.column;
    }
    return Reentry::redraw_all;
}
