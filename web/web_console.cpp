// The key service of the web build. The other console services are the
// screen model's (console/screen_model.cpp); the page shows the model,
// drawing again the runs of cells this module finds changed.
//
// wait_key is the page's: it brings the page up to date with the screen
// model and gives the next key. When no key is pending it suspends the
// viewer (the module is built with asyncify, which unwinds the calls back to
// pagina_run), and the page resumes it when a key event comes.
#include "console/console.h"
#include "console/screen_diff.h"
#include "console/screen_model.h"
#include "web/web_exports.h"

#include <stddef.h>

namespace {
// The screen as the page last drew it.
ScreenShadow drawn;

// The runs the page is to draw again: their number, then each run's row,
// first column and length, a byte each.
struct ChangedRuns {
    uint32_t count;
    CellRun runs[screen_rows * most_runs_in_row];
};
static_assert(offsetof(ChangedRuns, runs) == 4 && sizeof(CellRun) == 3);
ChangedRuns changes;

// Cell by cell: the module has no memory routines to copy the screen whole.
void note_drawn() {
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            drawn.cells[row][column] = screen.cells[row][column];
        }
    }
    drawn.known = true;
}
}  // namespace

// The runs of cells that changed since the page last drew (every cell the
// first time), which the page draws now: they count as drawn.
PAGINA_EXPORT("pagina_changed_runs") const ChangedRuns* pagina_changed_runs() {
    changes.count = 0;
    for (int row = 0; row < screen_rows; ++row) {
        int count = changed_runs(drawn, screen, row, same_cells, changes.runs + changes.count);
        changes.count += static_cast<uint32_t>(count);
    }
    note_drawn();
    take_scroll_log(screen);
    return &changes;
}

// The key as scan code << 8 | character code.
PAGINA_IMPORT("wait_key") uint32_t web_wait_key();

Key read_key() {
    uint32_t key = web_wait_key();
    return {static_cast<uint8_t>(key >> 8 & 0xFF), static_cast<uint8_t>(key & 0xFF)};
}
