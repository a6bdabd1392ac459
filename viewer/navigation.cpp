#include "viewer/navigation.h"

#include "display/display.h"
#include "document/document_image.h"
#include "state/view_state.h"

namespace {
constexpr int16_t column_step = 20;
constexpr int16_t column_ceiling = 1020;
// PgUp and PgDn keep one line of the page they leave in sight.
constexpr int16_t page_step = page_rows - 1;

// The top line of the last full page; negative for a document of a page
// or fewer. The last entry is the end of the text, not a line.
int16_t last_top_line() {
    return static_cast<int16_t>(entry_count() - 1 - page_rows);
}
}  // namespace

void clamp_top_line() {
    int16_t bound = last_top_line();
    if (bound < 0) bound = 0;
    if (view.top_line < 0) view.top_line = 0;
    if (view.top_line > bound) view.top_line = bound;
}

Reentry pan_left(uint8_t) {
    view.column_offset = static_cast<int16_t>(view.column_offset - column_step);
    if (view.column_offset < 0) view.column_offset = 0;
    return Reentry::redraw_all;
}

Reentry pan_right(uint8_t) {
    // Worked out in int: an anchor far into a long line may leave an offset
    // near the 16-bit limit, and the step must not wrap it negative.
    int moved = view.column_offset + column_step;
    if (moved >= column_ceiling) moved = column_ceiling;
    view.column_offset = static_cast<int16_t>(moved);
    return Reentry::redraw_all;
}

Reentry go_to_top(uint8_t) {
    view.top_line = 0;
    view.column_offset = 0;
    return Reentry::restart_colour;
}

Reentry go_to_end(uint8_t) {
    view.top_line = last_top_line();
    clamp_top_line();
    view.column_offset = 0;
    return Reentry::redraw_all;
}

Reentry page_back(uint8_t) {
    if (view.top_line == 0) return Reentry::await_key;
    view.top_line = static_cast<int16_t>(view.top_line - page_step);
    clamp_top_line();
    return Reentry::redraw_all;
}

Reentry page_forward(uint8_t) {
    view.top_line = static_cast<int16_t>(view.top_line + page_step);
    clamp_top_line();
    return Reentry::redraw_all;
}

Reentry line_back(uint8_t) {
    if (view.top_line == 0) return Reentry::await_key;
    view.top_line = static_cast<int16_t>(view.top_line - 1);
    scroll_page_down();
    draw_document_line(first_page_row, static_cast<uint16_t>(view.top_line));
    return Reentry::redraw_status;
}

Reentry line_forward(uint8_t) {
    if (view.top_line >= last_top_line()) return Reentry::redraw_status;
    view.top_line = static_cast<int16_t>(view.top_line + 1);
    scroll_page_up();
    draw_document_line(last_page_row, static_cast<uint16_t>(view.top_line + page_rows - 1));
    return Reentry::redraw_status;
}
