#include "viewer/main_loop.h"

#include "commands/anchor_jump.h"
#include "commands/field_editor.h"
#include "commands/find.h"
#include "commands/go_to_line.h"
#include "commands/print.h"
#include "console/console.h"
#include "display/display.h"
#include "document/document_image.h"
#include "document/markup.h"
#include "viewer/navigation.h"
#include "viewer/view_state.h"

ViewState view = {0, 0, first_page_row, 0x07};

namespace {
constexpr uint8_t anchor_entry = 13;
constexpr uint8_t scan_f1 = 0x3B;
constexpr uint8_t scan_f10 = 0x44;

// The scan codes of the command keys; a code's position is its handler's
// entry in the HandlerTable.
const uint8_t KeyTable[13] = {
    0x4B, 0x4D, 0x47, 0x4F, 0x01, 0x49, 0x51, 0x50, 0x48, 0x14, 0x21, 0x2E, 0x31,
};

const Handler HandlerTable[14] = {
    pan_left,       // Left
    pan_right,      // Right
    go_to_top,      // Home
    go_to_end,      // End
    quit_viewer,    // Esc
    page_back,      // PgUp
    page_forward,   // PgDn
    line_forward,   // Down
    line_back,      // Up
    print_document, // T
    find_text,      // F
    find_next,      // C
    go_to_line,     // N
    jump_to_anchor, // F1 to F10
};

// The document's base colour: a colour code as the text's first bytes.
void restart_colour() {
    const uint8_t* text = document_text();
    if (text[0] == tilde) apply_colour_code(text + 1);
}
}  // namespace

CommandKey read_command_key() {
    for (;;) {
        uint8_t scan = read_key().scan;
        for (uint8_t i = 0; i < sizeof KeyTable; ++i) {
            if (KeyTable[i] == scan) return {i, 0};
        }
        if (scan >= scan_f1 && scan <= scan_f10) {
            uint8_t name = scan == scan_f10 ? '0' : static_cast<uint8_t>(scan - 0x0A);
            return {anchor_entry, name};
        }
    }
}

Reentry quit_viewer(uint8_t) {
    scroll_window_down(status_row, 0, status_row, last_column, 0, 0x07);
    set_cursor(last_page_row, 0);
    return Reentry::quit;
}

void run_viewer() {
    view.top_line = 0;
    Reentry next = Reentry::restart_colour;
    for (;;) {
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
                next = HandlerTable[key.entry](key.anchor_name);
                break;
            }
            case Reentry::quit:
                return;
        }
    }
}

void reset_viewer_state() {
    view = {0, 0, first_page_row, 0x07};
    reset_command_state();
}
