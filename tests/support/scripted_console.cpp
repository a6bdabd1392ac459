#include "support/scripted_console.h"

#include <cstring>

#include "display/display.h"
#include "document/document_image.h"
#include "viewer/main_loop.h"

namespace {
uint8_t test_banner[80];
const std::vector<Key>* script = nullptr;
size_t next_key = 0;
ViewerRun* current = nullptr;

Snapshot take_snapshot() {
    Snapshot shot;
    std::memcpy(shot.cells, screen.cells, sizeof shot.cells);
    shot.cursor_row = screen.cursor_row;
    shot.cursor_column = screen.cursor_column;
    return shot;
}
}  // namespace

const uint8_t* banner() {
    return test_banner;
}

void set_test_banner(const std::string& text) {
    std::memset(test_banner, 0, sizeof test_banner);
    std::memcpy(test_banner + 1, text.data(), text.size() < 78 ? text.size() : 78);
}

Key read_key() {
    current->frames.push_back(take_snapshot());
    if (next_key < script->size()) return (*script)[next_key++];
    return keys::esc;
}

std::string Snapshot::row_text(int row) const {
    std::string text;
    for (int column = 0; column < screen_columns; ++column) {
        text += static_cast<char>(cells[row][column].character);
    }
    return text;
}

namespace keys {
Key typed(char c) {
    // Scan codes of the US layout's main block.
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const uint8_t first_scan[] = {0x02, 0x10, 0x1E, 0x2C};
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    if (c == ' ') return Key{0x39, ' '};
    for (int r = 0; r < 4; ++r) {
        for (const char* table : {rows[r], shifted[r]}) {
            const char* at = std::strchr(table, c);
            if (at != nullptr) {
                return Key{static_cast<uint8_t>(first_scan[r] + (at - table)),
                           static_cast<uint8_t>(c)};
            }
        }
    }
    if (c == '\\' || c == '|') return Key{0x2B, static_cast<uint8_t>(c)};
    return Key{0, static_cast<uint8_t>(c)};
}

std::vector<Key> typed_text(const std::string& text) {
    std::vector<Key> out;
    for (char c : text) out.push_back(typed(c));
    return out;
}
}  // namespace keys

ViewerRun run_viewer_with(const std::vector<uint8_t>& image, const std::vector<Key>& keys_to_press,
                    const std::string& banner_text) {
    ViewerRun run;
    set_test_banner(banner_text);
    bind_document(image.data());
    reset_viewer_state();
    reset_screen();
    script = &keys_to_press;
    next_key = 0;
    current = &run;
    run_viewer();
    run.keys_left = keys_to_press.size() - next_key;
    run.final_screen = take_snapshot();
    current = nullptr;
    return run;
}
