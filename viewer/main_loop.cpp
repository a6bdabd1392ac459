/*
 * Draws the screen, waits for a key, runs the handler bound to it and goes on at the point the
 * handler names, until one names quit. Position and colour are shared through the global view,
 * which handlers change before the loop draws again. The key tables are expanded from
 * viewer/key_table.h, so a key is added there.
 */
#include "viewer/main_loop.h"

#include "commands/anchor_jump.h"
#include "commands/field_editor.h"
#include "commands/find.h"
#include "commands/go_to_line.h"
#include "commands/print.h"
#include "console/console.h"
#include "console/pc_keys.h"
#include "display/display.h"
#include "document/document_image.h"
#include "document/markup.h"
#include "state/view_state.h"
#include "viewer/key_table.h"
#include "viewer/navigation.h"

namespace {
using namespace pc_key;

// The command keys by scan code, each with its handler (viewer/key_table.h
// holds the rows; only these two columns are taken). The run of F1 to F10
// is matched apart, as a range, and all go to the anchor jump.
struct [[gnu::packed]] KeyBinding {
    uint8_t scan;
    Handler handler;
};

#define PAGINA_BINDING(scan, handler, ...) {scan, handler},
const KeyBinding key_map[] = {PAGINA_MAIN_KEYS(PAGINA_BINDING)};
#undef PAGINA_BINDING

struct KeyRun {
    uint8_t first, last;
    Handler handler;
};

#define PAGINA_RUN(first, last, handler, ...) {first, last, handler},
constexpr KeyRun key_runs[] = {PAGINA_MAIN_KEY_RUNS(PAGINA_RUN)};
#undef PAGINA_RUN
// Key lookup tests only key_runs[0], so a second run would be matched by nothing.
static_assert(sizeof key_runs / sizeof key_runs[0] == 1, "the F-keys are the one run of keys");
constexpr KeyRun anchor_keys = key_runs[0];

// The document's base colour: a colour code as the text's first bytes.
void restart_colour() {
    // A document that opens with no colour code keeps the attribute already in view.text_attr.
    MarkupStep first = read_markup(document_text());
    if (first.kind == MarkupStep::colour_code) view.text_attr = first.value;
}
}  // namespace

CommandKey read_command_key() {
    for (;;) {
        uint8_t scan = read_key().scan;
        for (const KeyBinding& binding : key_map) {
            if (binding.scan == scan) return {binding.handler, 0};
        }
        if (scan >= anchor_keys.first && scan <= anchor_keys.last) {
            // F1 gives '1' and F9 gives '9' by offset; F10, at offset 9, would give ':' and so is
            // named '0'.
            uint8_t name = scan == anchor_keys.last ? '0' : static_cast<uint8_t>('1' + (scan - anchor_keys.first));
            return {anchor_keys.handler, name};
        }
    }
}

bool is_command_key(uint8_t scan) {
    for (const KeyBinding& binding : key_map) {
        if (binding.scan == scan) return true;
    }
    return scan >= anchor_keys.first && scan <= anchor_keys.last;
}

Reentry quit_viewer(uint8_t) {
    scroll_window_down(status_row, 0, status_row, last_column, 0, 0x07);
    set_cursor(last_page_row, 0);
    return Reentry::quit;
}

void show_line(uint32_t number) {
    if (number > UINT16_MAX || !put_line_on_top(static_cast<uint16_t>(number))) return;
    draw_frame();
    draw_page();
    draw_status();
}

void run_viewer() {
    // column_offset and text_attr are left as they are, so a second run needs reset_viewer_state
    // first.
    view.top_line = 0;
    Reentry next = Reentry::restart_colour;
    for (;;) {
        // The cases fall through, so each point also does what follows it. line_back has already
        // scrolled and drawn its own row, so it names redraw_status and the page is not drawn
        // again.
        switch (next) {
            case Reentry::restart_colour:
                restart_colour();
                [[fallthrough]];
            case Reentry::redraw_all:
                draw_frame();
                draw_page();
                [[fallthrough]];
            case Reentry::redraw_status:
                draw_status();
                [[fallthrough]];
            case Reentry::await_key: {
                CommandKey key = read_command_key();
                next = key.handler(key.anchor_name);
                break;
            }
            case Reentry::quit:
                return;
        }
    }
}

void reset_viewer_state() {
    view = start_view;
    reset_command_state();
}
