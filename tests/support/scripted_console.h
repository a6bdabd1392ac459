// Runs the whole viewer through the screen model with keys from a script,
// and keeps a picture of the screen at every key the viewer waits for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/pc_keys.h"
#include "console/screen_model.h"

struct Snapshot {
    Cell cells[screen_rows][screen_columns];
    uint8_t cursor_row;
    uint8_t cursor_column;

    std::string row_text(int row) const;  // the 80 characters of a row
    // count characters of a row from a column
    std::string text(int row, int column, int count) const;
    // The Row and Col figures of the status row: "Row=0001,Col=001".
    std::string position() const { return text(24, 63, 16); }
    uint8_t attr(int row, int column) const { return cells[row][column].attr; }
    char ch(int row, int column) const { return static_cast<char>(cells[row][column].character); }
    uint8_t byte(int row, int column) const { return cells[row][column].character; }
    // Whether every cell of the row from column on is a space in attr.
    bool blank_from(int row, int column, uint8_t attr) const;
    bool same_cells(const Snapshot& other) const;
};

// PC keys, as the keyboard service gives them (console/pc_keys.h).
namespace keys {
using namespace pc_key;
constexpr Key esc{scan_esc, char_esc};
constexpr Key enter{scan_enter, char_enter};
constexpr Key backspace{scan_backspace, char_backspace};
constexpr Key tab{scan_tab, char_tab};
constexpr Key space{scan_space, char_space};
constexpr Key up{scan_up, 0};
constexpr Key down{scan_down, 0};
constexpr Key left{scan_left, 0};
constexpr Key right{scan_right, 0};
constexpr Key home{scan_home, 0};
constexpr Key end{scan_end, 0};
constexpr Key page_up{scan_page_up, 0};
constexpr Key page_down{scan_page_down, 0};
constexpr Key ins{scan_ins, 0};
constexpr Key del{scan_del, 0};
constexpr Key f(int n) { return Key{scan_of_f(n), 0}; }
// The keypad with Num Lock on: the scan code of the key printed on it and
// the digit as the character.
constexpr Key keypad(char digit) {
    constexpr uint8_t scans[10] = {scan_ins,  scan_end,      scan_down, scan_page_down, scan_left,
                                   scan_keypad_5, scan_right, scan_home, scan_up,        scan_page_up};
    return Key{scans[digit - '0'], static_cast<uint8_t>(digit)};
}
constexpr Key keypad_point{scan_del, '.'};
// A typed character of the US layout: its scan code and character code.
Key typed(char c);
// Every character of the text, typed.
std::vector<Key> typed_text(const std::string& text);

// Not a key: a script entry that makes the harness paint every cell of the
// screen with a mark of its row (character 'A' + row, attribute 0x5A),
// leaving the cursor, before the next key is handed over. Cells that still
// show the mark in the next frame were not drawn by that key.
constexpr Key scribble{0xFF, 0xFF};
constexpr uint8_t scribble_attr = 0x5A;
constexpr uint8_t scribble_char(int row) { return static_cast<uint8_t>('A' + row); }
}  // namespace keys

// Script building: keys and key lists joined in order.
struct Script {
    std::vector<Key> keys;
    Script() = default;
    Script(std::initializer_list<Key> list) : keys(list) {}
    Script& operator<<(const Key& key) {
        keys.push_back(key);
        return *this;
    }
    Script& operator<<(const std::vector<Key>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return *this;
    }
    // Types the text.
    Script& operator<<(const std::string& text);
    Script& operator<<(const char* text) { return *this << std::string(text); }
    Script& repeat(const Key& key, int times) {
        for (int i = 0; i < times; ++i) keys.push_back(key);
        return *this;
    }
    operator const std::vector<Key>&() const { return keys; }
};

struct ViewerRun {
    // The screen each time the viewer waited for a key: frames[i] is the
    // screen before key i of the script was read.
    std::vector<Snapshot> frames;
    // The screen when the run ended.
    Snapshot final_screen;
    // Keys of the script left unread when the viewer quit.
    size_t keys_left = 0;
    // The frame at the first key wait after the whole script was read:
    // the screen as the script's last key left it.
    size_t script_end_frame = 0;
    const Snapshot& after_keys() const { return frames.at(script_end_frame); }
    // The frame before the last key of the script was read.
    const Snapshot& before_last_key() const { return frames.at(script_end_frame - 1); }
    // Whether the viewer ended by itself (an Esc in the main loop) before the
    // harness had to end it.
    bool quit_within_script = false;
};

// What the screen holds before the viewer starts.
enum class StartScreen {
    blank,    // every cell a space in 0x07
    littered  // every cell a different byte and attribute
};

// Binds the image, resets the viewer and the screen model, and runs the
// viewer with the keys; when the script is used up, Esc keys end the run
// (one cancels a prompt that is still open, the next quits).
ViewerRun run_viewer_with(const std::vector<uint8_t>& image, const std::vector<Key>& script,
                          const std::string& banner_text = "Test banner",
                          StartScreen start = StartScreen::blank);
// The same with all 80 bytes of the banner given.
ViewerRun run_viewer_with(const std::vector<uint8_t>& image, const std::vector<Key>& script,
                          const uint8_t (&banner_bytes)[80], StartScreen start);

// Sets the banner the viewer draws (bytes 1.. hold the text, NUL first and
// last).
void set_test_banner(const std::string& text);
