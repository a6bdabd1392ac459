/*
 * Compares the cells a build last showed with the screen model and keeps that shadow in step when
 * logged scrolls are repeated on the shown cells. A caller asks whether the log can be followed,
 * replays its records in log order, then collects the differing runs row by row. The log must be
 * emptied only after that, since both log queries read it. Recording written runs and setting
 * known to true are left to the caller.
 */
#include "console/screen_diff.h"

namespace {
// For rows 1 to 23, bottom - top is 22: a count of 22 still keeps one row, while 23 keeps none and
// counts as blanking.
bool moves_whole_rows(const ScreenShadow& shadow, const ScrollRecord& r) {
    return r.left == 0 && r.right == screen_columns - 1 && r.count > 0 && r.count <= r.bottom - r.top &&
           r.top >= shadow.top_row;
}

bool blanks_whole_rows(const ScreenShadow& shadow, const ScrollRecord& r) {
    return r.left == 0 && r.right == screen_columns - 1 && r.count > r.bottom - r.top &&
           r.top >= shadow.top_row;
}
}  // namespace

bool same_cells(Cell shown, Cell wanted) {
    return shown.character == wanted.character && shown.attr == wanted.attr;
}

void forget_shadow(ScreenShadow& shadow, uint8_t top_row) {
    shadow.known = false;
    shadow.top_row = top_row;
}

bool scrolls_can_be_followed(const ScreenShadow& shadow, const ScreenModel& model) {
    if (model.scroll_overflowed || model.scroll_count == 0) return false;
    for (uint8_t i = 0; i < model.scroll_count; ++i) {
        if (!moves_whole_rows(shadow, model.scroll_log[i])) return false;
    }
    return true;
}

bool last_blanked_window(const ScreenShadow& shadow, const ScreenModel& model, int& top, int& bottom) {
    // Later matches overwrite earlier ones; top and bottom stay unset by this call when it gives
    // false.
    bool found = false;
    for (uint8_t i = 0; i < model.scroll_count; ++i) {
        const ScrollRecord& r = model.scroll_log[i];
        if (blanks_whole_rows(shadow, r)) {
            top = r.top;
            bottom = r.bottom;
            found = true;
        }
    }
    return found;
}

void follow_scroll(ScreenShadow& shadow, const ScrollRecord& r, Cell freed) {
    int height = r.bottom - r.top + 1;
    for (int i = 0; i < height; ++i) {
        // Rows are filled starting from the edge the scroll moves towards, so each source is read
        // before it is overwritten. Up by 1 in rows 1 to 23, row 1 takes row 2, and row 23, whose
        // source would be 24, takes freed.
        int row = r.up ? r.top + i : r.bottom - i;
        int source = r.up ? row + r.count : row - r.count;
        bool from_inside = r.up ? source <= r.bottom : source >= r.top;
        for (int column = r.left; column <= r.right; ++column) {
            shadow.cells[row][column] = from_inside ? shadow.cells[source][column] : freed;
        }
    }
}

int changed_runs(const ScreenShadow& shadow, const ScreenModel& model, int row, CellsMatch match,
                 CellRun* runs) {
    if (row < shadow.top_row) return 0;
    int count = 0;
    int column = 0;
    while (column < screen_columns) {
        int first = column;
        // An unknown shadow is tested first, so its cells are never passed to match.
        while (column < screen_columns &&
               (!shadow.known || !match(shadow.cells[row][column], model.cells[row][column]))) {
            ++column;
        }
        if (column > first) {
            runs[count++] = {static_cast<uint8_t>(row), static_cast<uint8_t>(first),
                             static_cast<uint8_t>(column - first)};
        } else {
            // A run ends on a matching cell, which the next pass steps over here; runs therefore
            // never touch, which bounds their number.
            ++column;
        }
    }
    return count;
}

void take_scroll_log(ScreenModel& model) {
    model.scroll_count = 0;
    model.scroll_overflowed = false;
}
