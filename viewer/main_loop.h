// The viewer's spine: start-up, the key map and the main loop. Every handler
// ends by naming the point at which the loop continues.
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

struct CommandKey {
    Handler handler;
    uint8_t anchor_name;  // for the anchor jump: '1' to '9' or '0'
};

// Runs the viewer until Esc; the program entry then ends the program.
void run_viewer();
// Reads keys until one maps to a handler.
CommandKey read_command_key();
Reentry quit_viewer(uint8_t);
// Puts every piece of run state back as the program starts with it, for
// runs that start the viewer more than once in one process.
void reset_viewer_state();
