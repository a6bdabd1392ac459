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
#include "viewer/navigation.h"

namespace {
using namespace pc_key;

// The command keys by scan code, each with its handler. F1 to F10 are
// matched apart, as a range, and all go to the anchor jump.
struct [[gnu::packed]] KeyBinding {
    uint8_t scan;
    Handler handler;
};

const KeyBinding key_map[] = {
    {scan_left, pan_left},
    {scan_right, pan_right},
    {scan_home, go_to_top},
    {scan_end, go_to_end},
    {scan_esc, quit_viewer},
    {scan_page_up, page_back},
    {scan_page_down, page_forward},
    {scan_down, line_forward},
    {scan_up, line_back},
    {scan_t, print_document},
    {scan_f, find_text},
    {scan_c, find_next},
    {scan_n, go_to_line},
};

// The document's base colour: a colour code as the text's first bytes.
void restart_colour() {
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
        if (scan >= scan_f1 && scan <= scan_f10) {
            uint8_t name = scan == scan_f10 ? '0' : static_cast<uint8_t>('1' + (scan - scan_f1));
            return {jump_to_anchor, name};
        }
    }
}

bool is_command_key(uint8_t scan) {
    for (const KeyBinding& binding : key_map) {
        if (binding.scan == scan) return true;
    }
    return scan >= scan_f1 && scan <= scan_f10;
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
