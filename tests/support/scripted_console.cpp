/*
 * Runs the viewer inside the test process by supplying its banner and its keys. run() prepares the
 * document, viewer state and screen, then shares the script and the result through file-level
 * variables, because read_key() takes no arguments. Each read_key() call copies the global screen
 * into the result before it hands over a key, and returns Esc once the script is used up. The
 * shared state allows one run at a time.
 */
#include "support/scripted_console.h"

#include <cstring>

#include "console/platform.h"
#include "display/display.h"
#include "document/document_image.h"
#include "viewer/main_loop.h"

namespace {
uint8_t test_banner[80];
const std::vector<Key>* script = nullptr;
size_t next_key = 0;
// Points at the result local to run(), so read_key() may be called only while run_viewer() is
// running.
ViewerRun* current = nullptr;
bool script_end_seen = false;

Snapshot take_snapshot() {
    Snapshot shot;
    std::memcpy(shot.cells, screen.cells, sizeof shot.cells);
    shot.cursor_row = screen.cursor_row;
    shot.cursor_column = screen.cursor_column;
    return shot;
}

bool is_scribble(const Key& key) {
    return key.scan == keys::scribble.scan && key.character == keys::scribble.character;
}

void scribble_screen() {
    for (int row = 0; row < screen_rows; ++row) {
        for (Cell& cell : screen.cells[row]) cell = {keys::scribble_char(row), keys::scribble_attr};
    }
}

// Characters run from 0x21 to 0x7A and attributes from 0x31 to 0x7D, so no cell looks like a space
// in 0x07. As 90 and 77 share no factor, a pair would repeat only after 6930 cells, more than the
// screen has. Cell 100 gets 0x2B in 0x48.
void litter_screen() {
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            int n = row * screen_columns + column;
            screen.cells[row][column] = {static_cast<uint8_t>(0x21 + n % 90),
                                         static_cast<uint8_t>(0x31 + n % 77)};
        }
    }
    screen.cursor_row = 12;
    screen.cursor_column = 40;
}

ViewerRun run(const std::vector<uint8_t>& image, const std::vector<Key>& keys_to_press,
              StartScreen start) {
    ViewerRun result;
    bind_document(image.data());
    reset_viewer_state();
    reset_screen();
    // Must follow reset_screen(), which would wipe the litter.
    if (start == StartScreen::littered) litter_screen();
    script = &keys_to_press;
    next_key = 0;
    script_end_seen = false;
    current = &result;
    run_viewer();
    result.keys_left = keys_to_press.size() - next_key;
    result.quit_within_script = !script_end_seen;
    // The viewer quit on a scripted key, so no wait came after it; the last frame is the screen
    // before that key. This needs at least one frame.
    if (!script_end_seen) result.script_end_frame = result.frames.size() - 1;
    result.final_screen = take_snapshot();
    current = nullptr;
    return result;
}
}  // namespace

const uint8_t* banner() {
    return test_banner;
}

void set_test_banner(const std::string& text) {
    std::memset(test_banner, 0, sizeof test_banner);
    // At most 78 bytes are copied, so bytes 0 and 79 stay NUL; longer text is cut.
    std::memcpy(test_banner + 1, text.data(), text.size() < 78 ? text.size() : 78);
}

// The frame is taken before any scribble is painted, and a scribble gets no frame of its own: the
// script scribble, down gives frame 0 for both entries, and the marks that survive show in frame
// 1.
Key read_key() {
    current->frames.push_back(take_snapshot());
    while (next_key < script->size()) {
        Key key = (*script)[next_key++];
        if (!is_scribble(key)) return key;
        scribble_screen();
    }
    // Only the first wait past the script counts; the Esc keys that follow must not move the
    // recorded frame.
    if (!script_end_seen) {
        script_end_seen = true;
        current->script_end_frame = current->frames.size() - 1;
    }
    return keys::esc;
}

std::string Snapshot::row_text(int row) const {
    return text(row, 0, screen_columns);
}

std::string Snapshot::text(int row, int column, int count) const {
    std::string out;
    // Stops at the right edge, so the result can be shorter than count.
    for (int c = column; c < column + count && c < screen_columns; ++c) {
        out += static_cast<char>(cells[row][c].character);
    }
    return out;
}

bool Snapshot::blank_from(int row, int column, uint8_t attribute) const {
    for (int c = column; c < screen_columns; ++c) {
        if (cells[row][c].character != ' ' || cells[row][c].attr != attribute) return false;
    }
    return true;
}

// Characters and attributes only; the cursor may differ.
bool Snapshot::same_cells(const Snapshot& other) const {
    return std::memcmp(cells, other.cells, sizeof cells) == 0;
}

Script& Script::operator<<(const std::string& text) {
    return *this << keys::typed_text(text);
}

namespace keys {
// Scan codes rise by one along a keyboard row, so the position in the string is added to the row's
// first code: 'w' and 'W' are both 0x10 + 1 = 0x11.
Key typed(char c) {
    // Scan codes of the US layout's main block.
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2C};
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    if (c == ' ') return Key{0x39, ' '};
    for (int r = 0; r < 4; ++r) {
        for (const char* table : {rows[r], shifted[r]}) {
            const char* at = std::strchr(table, c);
            // strchr also finds the terminating NUL, so without the test on c a zero character
            // would match the first table.
            if (c != 0 && at != nullptr) {
                return Key{static_cast<uint8_t>(first_scan[r] + (at - table)),
                           static_cast<uint8_t>(c)};
            }
        }
    }
    if (c == '\\' || c == '|') return Key{0x2B, static_cast<uint8_t>(c)};
    // A character that is on none of these keys gets scan code 0.
    return Key{0, static_cast<uint8_t>(c)};
}

std::vector<Key> typed_text(const std::string& text) {
    std::vector<Key> out;
    for (char c : text) out.push_back(typed(c));
    return out;
}
}  // namespace keys

ViewerRun run_viewer_with(const std::vector<uint8_t>& image, const std::vector<Key>& keys_to_press,
                          const std::string& banner_text, StartScreen start) {
    set_test_banner(banner_text);
    return run(image, keys_to_press, start);
}

ViewerRun run_viewer_with(const std::vector<uint8_t>& image, const std::vector<Key>& keys_to_press,
                          const uint8_t (&banner_bytes)[80], StartScreen start) {
    std::memcpy(test_banner, banner_bytes, sizeof test_banner);
    return run(image, keys_to_press, start);
}
