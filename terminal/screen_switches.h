// How the viewer takes the terminal's screen and gives it back, chosen once
// from the terminal's description and the environment. The alternate
// screen is used where the description has both of its strings and
// PAGINA_KEEP_SCREEN=1 does not ask for the screen to be left on the
// terminal. On it the wheel sends arrow keys (alternate scroll mode) where
// the terminal can: no mouse reporting, so its own text selection stays;
// the terminal's own setting is saved first and put back at the end. kitty
// has no such mode (it scrolls its alternate screen with the wheel itself)
// and logs every request for it as an error, so it is not asked.
//
// The viewer's session writes these; the builder's --view writes the same
// way out for a viewer that was killed before it could.
#pragma once
#include <stddef.h>

constexpr size_t screen_switch_capacity = 160;

struct ScreenSwitches {
    // What taking the terminal writes, and what giving it back writes once
    // the cursor is on the prompt row: the scroll mode as it was, the
    // normal screen again. Empty where the screen stays the terminal's.
    char enter[screen_switch_capacity];
    size_t enter_length;
    char leave[screen_switch_capacity];
    size_t leave_length;
    bool alternate_screen;
    // Alternate scroll mode is set on the alternate screen.
    bool wheel_mode;
};

// Whether the terminal is kitty, by TERM or by the names of its
// description (described: terminfo::load found one).
bool is_kitty(const char* term, bool described);
// The switches for the terminal whose description terminfo::load has
// loaded (described) or did not find.
ScreenSwitches choose_screen_switches(bool described, bool kitty);
