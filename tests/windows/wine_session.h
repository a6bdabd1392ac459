// Windows viewers under Wine for the tests: a viewer made by filling the
// Windows stub's image slot, started with `wine` in a pseudo-terminal that
// libvterm reads (the terminal harness), in the tests' own Wine prefix.
// Wine's console host draws the console's cells on the terminal and turns
// the bytes typed there into key events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/posix_fixtures.h"
#include "support/scripted_console.h"
#include "support/terminal_harness.h"

namespace pagina_test {

// The prebuilt Windows viewer stub; empty when this build has none.
const std::vector<uint8_t>& windows_stub();
// build/windows, where the shipped .EXE files are made.
std::string windows_deliverables_dir();

// The stub with the banner (text in bytes 1-78, NUL first and last) and
// the image in its slot.
std::vector<uint8_t> make_windows_viewer(const std::vector<uint8_t>& image, const std::string& banner_text);

// Whether Wine and the tests' prefix are there.
bool wine_available();

// The environment entries every Wine run of the tests has: the tests'
// prefix, Wine's messages and display off.
std::vector<std::string> wine_environment();

// Starts `wine PROGRAM` in a pseudo-terminal of the options' size, in the
// tests' prefix with Wine's messages off.
bool start_under_wine(TerminalSession& session, const std::string& program, SessionOptions options = {});

// The bytes a terminal sends for a PC key, as Wine's console reads them.
std::string wine_key_bytes(Key key);
// The keys as they reach a program through Wine's console: a terminal
// sends a keypad digit (Num Lock on) as the digit it types, so it arrives
// as that digit's key of the main block.
std::vector<Key> keys_through_terminal(const std::vector<Key>& keys);

// The first difference between what the terminal shows and the screen,
// or "". Every cell's glyph is compared; the foreground of each glyph and
// the background of each cell up to the row's last glyph, where the
// terminal shows one (Wine's console host sometimes leaves the default
// background; see the .cpp); the cursor. With top_row 1 the terminal
// shows screen rows 1-24 on its rows 0-23 (a window of 24 rows).
std::string wine_screen_difference(const VirtualTerminal& terminal, const Snapshot& screen,
                                   bool check_cursor = true, int top_row = 0);

// Reads the program's output until the terminal shows the screen (then
// true, once no output has come for 30 ms, at most 2 s, and it still shows
// it) or timeout_ms passed; difference says what still differed.
bool wait_for_screen(TerminalSession& session, const Snapshot& screen, std::string& difference,
                     int timeout_ms = 10000, int top_row = 0);

// How long a test waits for Wine to start and show the first frame, and
// for each key's frame after that: generous, for a machine loaded by
// other tests; a sound run takes a fraction of a second per key.
constexpr int first_frame_ms = 60000;
constexpr int key_frame_ms = 30000;

// Whether Wine's console host has the terminal in raw mode (no echo, no
// line editing): only then do typed bytes reach it as they are. It sets
// the mode from its input thread, which may run after the program has
// already drawn its first frame: a key typed before that is echoed by the
// terminal over the screen, or held back as a line being edited.
bool terminal_taken_by_console_host(const TerminalSession& session);
// Reads the program's output until the console host has taken the
// terminal (true) or timeout_ms passed (false). Every first key waits for
// this as well as for the first frame.
bool wait_for_console_host(TerminalSession& session, int timeout_ms = first_frame_ms);

// Runs the keys against the frames of a screen model run: waits until the
// terminal shows frame i (the first also until the console host has taken
// the terminal), then types key i (Esc once the keys are used up), for
// every frame; "" or what went wrong first.
std::string type_keys_against(TerminalSession& session, const std::vector<Snapshot>& frames,
                              const std::vector<Key>& keys, int top_row = 0);

// The Unix process of a program running under Wine, found by its path;
// -1 when there is none.
int wine_process_of(const std::string& program);

}  // namespace pagina_test
