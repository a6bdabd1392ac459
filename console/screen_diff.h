// What changed on the screen since a build last showed it, for the builds
// that show the screen model on cells of their own (a terminal, a Windows
// console): a shadow of the screen as last shown, whether the scrolls of
// the model's log since then can be made on the shown cells too, and the
// runs of cells that differ. A build makes the scrolls its own way and
// follows them in the shadow, writes the runs its own way and notes in the
// shadow what it wrote; how it sends them is its own business.
#pragma once
#include <stdint.h>

#include "console/screen_model.h"

// The screen as last shown.
struct ScreenShadow {
    // The cells as shown. A build may keep in them what it knows of its
    // own cells (the terminal: a blank in the colours it was written in, a
    // character 0 for a cell whose colour is not known), as long as its
    // way of matching them to the model's cells reads them.
    Cell cells[screen_rows][screen_columns];
    bool known;  // false: nothing is known, every cell has changed
    // The first row shown: 0, or 1 where the window is a row short and
    // leaves the banner out. Rows above it are never changed runs.
    uint8_t top_row;
};

// Consecutive cells of one row that differ from the model's.
struct CellRun {
    uint8_t row;
    uint8_t column;
    uint8_t length;
};

// A row has at most this many runs: every other cell.
constexpr int most_runs_in_row = (screen_columns + 1) / 2;

// Whether a shown cell shows the model's cell.
using CellsMatch = bool (*)(Cell shown, Cell wanted);

// The same character and attribute.
bool same_cells(Cell shown, Cell wanted);

// Nothing is known of the shown screen: the next frame writes every cell.
void forget_shadow(ScreenShadow& shadow, uint8_t top_row);

// Whether the shown screen can follow every scroll of the model's log:
// the log holds at least one, it did not overflow, and each moved whole
// rows by fewer than its window's height, all of them rows shown.
bool scrolls_can_be_followed(const ScreenShadow& shadow, const ScreenModel& model);

// The last window of the log that was blanked (moved by its whole
// height) across the whole width, of those the screen shows whole.
bool last_blanked_window(const ScreenShadow& shadow, const ScreenModel& model, int& top, int& bottom);

// Moves the shadow's cells as the scroll moved the model's; the rows it
// freed take the freed cell.
void follow_scroll(ScreenShadow& shadow, const ScrollRecord& scroll, Cell freed);

// The runs of the row whose shown cells do not match the model's, left to
// right, into runs (most_runs_in_row of them); gives their number. A row
// above the first shown has none; on a shadow not known the whole row is
// one run.
int changed_runs(const ScreenShadow& shadow, const ScreenModel& model, int row, CellsMatch match,
                 CellRun* runs);

// The frame has taken the model's scrolls: the log starts empty again.
void take_scroll_log(ScreenModel& model);
