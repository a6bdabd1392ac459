// The viewer's spine: start-up, the key map and the main loop. Every handler
// ends by naming the point at which the loop continues.
#pragma once
#include <stdint.h>

#include "state/reentry.h"

struct CommandKey {
    Handler handler;
    uint8_t anchor_name;  // for the anchor jump: '1' to '9' or '0'
};

// Runs the viewer until Esc; the program entry then ends the program.
void run_viewer();
// Reads keys until one maps to a handler.
CommandKey read_command_key();
// Whether a key with this scan code maps to a handler.
bool is_command_key(uint8_t scan);
Reentry quit_viewer(uint8_t);
// Puts every piece of run state back as the program starts with it, for
// runs that start the viewer more than once in one process.
void reset_viewer_state();
