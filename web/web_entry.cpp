// The web viewer's entry points. The page's script puts the banner and the
// document image into the slot, starts the viewer and calls pagina_run;
// each wait for a key returns to the script (see web_console.cpp), which
// calls pagina_run again, with the viewer's stack restored, once a key came.
#include "console/platform.h"
#include "console/screen_model.h"
#include "document/image_slot.h"
#include "viewer/viewer_core.h"
#include "web/web_exports.h"

#include <stddef.h>

namespace {
// The banner's 80 bytes, then the image: the layout of the stub's slot
// behind its marker and capacity.
uint8_t slot[banner_length + slot_image_capacity];

// Where the viewer's stack of calls is kept while it waits for a key: the
// two words that bound the free room, then the room.
constexpr uint32_t suspended_stack_size = 2048;
alignas(8) uint8_t suspended_stack[suspended_stack_size];

bool started = false;
}  // namespace

// The script reads the screen model in the module's memory by these
// positions.
static_assert(offsetof(ScreenModel, cells) == 0);
static_assert(offsetof(ScreenModel, cursor_row) == screen_rows * screen_columns * 2);
static_assert(offsetof(ScreenModel, cursor_column) == screen_rows * screen_columns * 2 + 1);

const uint8_t* banner() {
    return slot;
}

PAGINA_EXPORT("pagina_slot") uint8_t* pagina_slot() {
    return slot;
}

PAGINA_EXPORT("pagina_slot_size") uint32_t pagina_slot_size() {
    return sizeof slot;
}

PAGINA_EXPORT("pagina_screen") const ScreenModel* pagina_screen() {
    return &screen;
}

PAGINA_EXPORT("pagina_top_line") int32_t pagina_top_line() {
    return view.top_line;
}

PAGINA_EXPORT("pagina_column_offset") int32_t pagina_column_offset() {
    return view.column_offset;
}

// Puts a line on top as N does with that number (0 as 1, a number past the
// last line changes nothing), for any number of digits, and redraws as the
// main loop does after N: frame, page, status row. Only while the viewer
// waits at its key map, to which it then goes on waiting.
PAGINA_EXPORT("pagina_go_to_line") void pagina_go_to_line(uint32_t number) {
    show_line(number);
}

PAGINA_EXPORT("pagina_suspended_stack") uint8_t* pagina_suspended_stack() {
    uint32_t* bounds = reinterpret_cast<uint32_t*>(suspended_stack);
    bounds[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(suspended_stack + 8));
    bounds[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(suspended_stack + suspended_stack_size));
    return suspended_stack;
}

// Whether the viewer acts on the key (scan code << 8 | character code) where
// it waits: at its key map, or in a prompt's field editor. The page leaves
// every other key to the browser.
PAGINA_EXPORT("pagina_takes_key") bool pagina_takes_key(uint32_t key, bool in_prompt) {
    Key pc_key = {static_cast<uint8_t>(key >> 8 & 0xFF), static_cast<uint8_t>(key & 0xFF)};
    return in_prompt ? is_editing_key(pc_key) : is_command_key(pc_key.scan);
}

// Binds the image and puts the viewer's state back as a program starts with
// it. The screen starts blank, as the PC's after a mode set; a later reading
// starts on the screen the last one left. Called before each reading.
PAGINA_EXPORT("pagina_start") void pagina_start() {
    if (!started) reset_screen();
    started = true;
    bind_document(slot + banner_length);
    reset_viewer_state();
}

// Runs the viewer until Esc.
PAGINA_EXPORT("pagina_run") void pagina_run() {
    run_viewer();
}
