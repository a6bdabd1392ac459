/*
 * Builds the pair of strings that take the screen and give it back, from the loaded terminal
 * description and the environment, adding to both in step so that leaving undoes what entering
 * did.
 */
#include "terminal/screen_switches.h"

#include <stdlib.h>
#include <string.h>

#include "terminal/terminal_sequences.h"
#include "terminal/terminfo.h"

namespace {
// Appends text to a switch; a text that would not fit is left out whole.
void append(char* to, size_t& length, const char* text) {
    size_t count = strlen(text);
    // The terminator needs a byte too: at length 150 a text of 9 fits, one of 10 is refused.
    if (length + count >= screen_switch_capacity) return;
    memcpy(to + length, text, count + 1);
    length += count;
}
}  // namespace

bool is_kitty(const char* term, bool described) {
    return (term != nullptr && strstr(term, "kitty") != nullptr) || (described && terminfo::names_contain("kitty"));
}

ScreenSwitches choose_screen_switches(bool described, bool kitty) {
    ScreenSwitches switches{};
    char enter[64], leave[64];
    const char* keep = getenv("PAGINA_KEEP_SCREEN");
    // Both strings must be there and not empty, or the screen could be entered with no way back.
    switches.alternate_screen =
        (keep == nullptr || strcmp(keep, "1") != 0) && described &&
        terminfo::string_capability(terminfo::enter_ca_mode, enter, sizeof enter) == terminfo::Lookup::present &&
        terminfo::string_capability(terminfo::exit_ca_mode, leave, sizeof leave) == terminfo::Lookup::present &&
        enter[0] != 0 && leave[0] != 0;
    // Both strings are still empty here and wheel_mode false.
    if (!switches.alternate_screen) return switches;
    append(switches.enter, switches.enter_length, enter);
    switches.wheel_mode = !kitty;
    if (switches.wheel_mode) {
        append(switches.enter, switches.enter_length, sequences::alternate_scroll_saved_and_on);
        append(switches.leave, switches.leave_length, sequences::alternate_scroll_put_back);
    }
    // Comes last, so leaving runs in the reverse order of entering.
    append(switches.leave, switches.leave_length, leave);
    return switches;
}
