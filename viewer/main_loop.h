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
// Goes to a line as N does with its number (one past the last line, or
// more, changes nothing) and draws the screen as the loop does after N.
// For a build that is given a line from outside, an address or a preview,
// while the viewer waits at its key map, where it then goes on waiting.
void show_line(uint32_t number);
// Puts every piece of run state back as the program starts with it, for
// runs that start the viewer more than once in one process.
void reset_viewer_state();
