// Runs the whole viewer through the screen model with keys from a script,
// and keeps a picture of the screen at every key the viewer waits for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_model.h"

struct Snapshot {
    Cell cells[screen_rows][screen_columns];
    uint8_t cursor_row;
    uint8_t cursor_column;

    std::string row_text(int row) const;  // the 80 characters of a row
    uint8_t attr(int row, int column) const { return cells[row][column].attr; }
    char ch(int row, int column) const { return static_cast<char>(cells[row][column].character); }
};

// PC key codes, as the keyboard service gives them.
namespace keys {
constexpr Key esc{0x01, 0x1B};
constexpr Key enter{0x1C, 0x0D};
constexpr Key backspace{0x0E, 0x08};
constexpr Key tab{0x0F, 0x09};
constexpr Key up{0x48, 0};
constexpr Key down{0x50, 0};
constexpr Key left{0x4B, 0};
constexpr Key right{0x4D, 0};
constexpr Key home{0x47, 0};
constexpr Key end{0x4F, 0};
constexpr Key page_up{0x49, 0};
constexpr Key page_down{0x51, 0};
constexpr Key ins{0x52, 0};
constexpr Key del{0x53, 0};
constexpr Key f(int n) { return Key{static_cast<uint8_t>(n == 10 ? 0x44 : 0x3A + n), 0}; }
// A typed character of the US layout: its scan code and character code.
Key typed(char c);
// Every character of the text, typed.
std::vector<Key> typed_text(const std::string& text);
}  // namespace keys

struct ViewerRun {
    // The screen each time the viewer waited for a key: frames[i] is the
    // screen before key i was read.
    std::vector<Snapshot> frames;
    // The screen when the run ended.
    Snapshot final_screen;
    // Keys of the script left unread when the viewer quit.
    size_t keys_left = 0;
    // The screen after the last key of the script was handled: the frame
    // at the next key wait (Esc is added to end the run when needed).
    const Snapshot& after_keys() const { return frames.back(); }
};

// Binds the image, resets the viewer and the screen model (every cell a
// space in 0x07), and runs the viewer with the keys; when the script is used
// up an Esc ends the run.
ViewerRun run_viewer_with(const std::vector<uint8_t>& image, const std::vector<Key>& script,
                    const std::string& banner_text = "Test banner");

// Sets the banner the viewer draws (bytes 1.. hold the text, NUL first and
// last).
void set_test_banner(const std::string& text);
