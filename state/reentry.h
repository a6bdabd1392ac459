// The main loop's re-entry points, and the shape of a command key's
// handler: every handler ends by naming the point at which the loop
// continues.
#pragma once
#include <stdint.h>

enum class Reentry : uint8_t {
    restart_colour,  // apply the leading colour code, then as redraw_all
    redraw_all,      // frame, page, then as redraw_status
    redraw_status,   // status row, then as await_key
    await_key,       // read a command key and run its handler
    quit,            // end the run (Esc only)
};

// A command key's handler (viewer/main_loop.cpp's key map). Only the anchor
// jump reads its argument, the anchor name chosen by F1 to F10.
using Handler = Reentry (*)(uint8_t anchor_name);
