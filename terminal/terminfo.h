// The terminal's compiled description (terminfo), read without the
// terminfo library: whether it can place the cursor, whether its erases
// fill with the current background, its names, and the strings it has for
// entering and leaving its alternate screen.
#pragma once
#include <stddef.h>

namespace terminfo {

// Capability numbers in the boolean table of a compiled description.
constexpr int back_color_erase = 28;  // bce: erased cells take the current background

// Capability numbers in the string table of a compiled description.
constexpr int cursor_address = 10;
constexpr int repeat_char = 121;  // rep: the character before repeated
constexpr int enter_ca_mode = 28;  // smcup: the alternate screen
constexpr int exit_ca_mode = 40;   // rmcup: back to the normal screen

enum class Lookup { present, absent, unknown };

// Reads the description of the terminal named name, looked for where the
// terminfo library looks: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty
// entry standing for the system folders), the system folders. False when
// there is none, or the name is empty or a path.
bool load(const char* name);

// A string capability of the loaded description, copied into out with
// its padding ($<...>) left out and a NUL after it. absent where the
// description lacks or cancels it; unknown where no description is loaded,
// the description is damaged, or the string does not fit in capacity.
Lookup string_capability(int index, char* out, size_t capacity);

// A boolean capability of the loaded description: present where it is
// set, absent where it is not or is cancelled, unknown where no
// description is loaded or it is damaged.
Lookup boolean_capability(int index);

// Whether the loaded description's names (its first field, "xterm-kitty|
// KovIdTTY") hold the word, in any case. False with no description.
bool names_contain(const char* word);

// A terminal named "dumb", or described as unable to place its cursor,
// cannot show the screen. With no name or no description the terminal is
// taken as able (the sequences sent are the common ANSI ones). Loads the
// description.
bool can_place_cursor(const char* term);

}  // namespace terminfo
