#include "wine_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/cp437.h"
#include "document/image_slot.h"
#include "support/screen_difference.h"
#include "tools/viewer_output.h"

namespace pagina_test {

const std::vector<uint8_t>& windows_stub() {
    static const std::vector<uint8_t> stub = [] {
        std::ifstream in(PAGINA_WINDOWS_STUB_PATH, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return stub;
}

std::string windows_deliverables_dir() {
    return PAGINA_WINDOWS_DELIVERABLES;
}

std::vector<uint8_t> make_windows_viewer(const std::vector<uint8_t>& image, const std::string& banner_text) {
    std::vector<uint8_t> banner(banner_length, 0);
    std::memcpy(banner.data() + 1, banner_text.data(), banner_text.size() < 78 ? banner_text.size() : 78);
    StubResult filled = fill_image_slot(windows_stub(), banner, image);
    return filled.program;
}

bool wine_available() {
    std::ifstream prefix(std::string(PAGINA_WINE_PREFIX) + "/system.reg");
    return PAGINA_WINE[0] != 0 && prefix.good();
}

std::vector<std::string> wine_environment() {
    return {std::string("WINEPREFIX=") + PAGINA_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
            "DISPLAY=", "WAYLAND_DISPLAY="};
}

bool start_under_wine(TerminalSession& session, const std::string& program, SessionOptions options) {
    for (const std::string& entry : wine_environment()) options.environment.push_back(entry);
    options.arguments.insert(options.arguments.begin(), program);
    return session.start(PAGINA_WINE, options);
}

std::string wine_key_bytes(Key key) {
    switch (key.scan) {
        case 0x48: return "\x1b[A";
        case 0x50: return key.character == 0 ? "\x1b[B" : std::string(1, static_cast<char>(key.character));
        case 0x4D: return "\x1b[C";
        case 0x4B: return "\x1b[D";
        // Wine's console takes Home and End from CSI H and CSI F.
        case 0x47: return "\x1b[H";
        case 0x4F: return "\x1b[F";
        case 0x49: return "\x1b[5~";
        case 0x51: return "\x1b[6~";
        case 0x52: return "\x1b[2~";
        case 0x53: return "\x1b[3~";
        case 0x3B: return "\x1bOP";
        case 0x3C: return "\x1bOQ";
        case 0x3D: return "\x1bOR";
        case 0x3E: return "\x1bOS";
        case 0x3F: return "\x1b[15~";
        case 0x40: return "\x1b[17~";
        case 0x41: return "\x1b[18~";
        case 0x42: return "\x1b[19~";
        case 0x43: return "\x1b[20~";
        case 0x44: return "\x1b[21~";
        case 0x54: return "\x1b[1;2P";  // Shift+F1
        case 0x0E: return "\x7f";       // Backspace
        default: break;
    }
    return std::string(1, static_cast<char>(key.character));
}

std::vector<Key> keys_through_terminal(const std::vector<Key>& list) {
    std::vector<Key> through;
    for (Key key : list) {
        bool keypad_digit = ((key.character >= '0' && key.character <= '9') || key.character == '.') &&
                            key.scan >= 0x47 && key.scan <= 0x53;
        through.push_back(keypad_digit ? keys::typed(static_cast<char>(key.character)) : key);
    }
    return through;
}

namespace {
uint32_t shown_glyph(uint8_t byte) {
    return byte == 0 || byte == ' ' ? uint32_t{' '} : cp437_to_unicode(byte);
}

// Wine's console host takes grey on black for the terminal's default
// pen and may send it as the default colours; this build never asks for
// the default, so the default stands for grey (foreground) and black
// (background).
int colour_or_default(int colour, int default_index) {
    return colour == default_colour ? default_index : colour;
}

// The terminal read by screen rows: screen row r is the terminal's row
// r - top_row.
struct ShiftedRows {
    const VirtualTerminal& terminal;
    int top_row;
    uint32_t glyph(int row, int column) const { return terminal.glyph(row - top_row, column); }
    int foreground(int row, int column) const { return terminal.foreground(row - top_row, column); }
    int background(int row, int column) const { return terminal.background(row - top_row, column); }
    std::string row_text(int row) const { return terminal.row_text(row - top_row); }
    int cursor_row() const { return terminal.cursor_row() + top_row; }
    int cursor_column() const { return terminal.cursor_column(); }
};
}  // namespace

std::string wine_screen_difference(const VirtualTerminal& terminal, const Snapshot& s, bool check_cursor,
                                   int top_row) {
    char text[320];
    // The terminal's rows from the screen's row top_row on.
    const ShiftedRows vt{terminal, top_row};
    for (int row = top_row; row < screen_rows; ++row) {
        // Wine's console host draws the blanks after a row's last glyph
        // with one erase to the end of the line, in the pen of the row's
        // last run when that run's foreground is grey (it takes grey for
        // its default pen): their background can't be read back through
        // the terminal, only their glyph.
        int last_glyph = -1;
        for (int column = 0; column < screen_columns; ++column) {
            if (shown_glyph(s.byte(row, column)) != ' ') last_glyph = column;
        }
        for (int column = 0; column < screen_columns; ++column) {
            uint8_t attr = s.attr(row, column);
            bool blank = shown_glyph(s.byte(row, column)) == ' ';
            bool same = vt.glyph(row, column) == shown_glyph(s.byte(row, column));
            // Bit 7 is the bright background: the console has no blink.
            int bg = ansi_index((attr >> 4) & 0x0F);
            int fg = ansi_index(attr & 0x0F);
            if (same && column <= last_glyph) {
                // Going back to a grey foreground, Wine's console host sends
                // "all attributes off", which drops the background too, and
                // sends no background again until the one it believes the
                // terminal has changes: from there on in the row a
                // background may read as the terminal's default. Where a
                // colour is shown it must be the cell's.
                int shown_bg = vt.background(row, column);
                same = colour_or_default(shown_bg, 0) == bg || shown_bg == default_colour;
                if (!blank) same = same && colour_or_default(vt.foreground(row, column), 7) == fg;
            }
            if (!same) {
                std::snprintf(text, sizeof text,
                              "cell (%d,%d): screen byte %02X attr %02X; terminal U+%04X fg %d bg %d; "
                              "terminal row: %s",
                              row, column, s.byte(row, column), attr, vt.glyph(row, column),
                              vt.foreground(row, column), vt.background(row, column), vt.row_text(row).c_str());
                return text;
            }
        }
    }
    // A cursor on a row the window leaves out is shown on its first row.
    const int cursor_row = s.cursor_row < top_row ? top_row : s.cursor_row;
    if (check_cursor && (vt.cursor_row() != cursor_row || vt.cursor_column() != s.cursor_column)) {
        std::snprintf(text, sizeof text, "cursor: screen (%d,%d), terminal (%d,%d)", s.cursor_row, s.cursor_column,
                      terminal.cursor_row(), terminal.cursor_column());
        return text;
    }
    return "";
}

bool wait_for_screen(TerminalSession& session, const Snapshot& screen, std::string& difference, int timeout_ms,
                     int top_row) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        difference = wine_screen_difference(session.screen(), screen, true, top_row);
        if (difference.empty()) {
            // Shown: once nothing more arrives it stays so.
            session.wait_quiet(30, 2000);
            difference = wine_screen_difference(session.screen(), screen, true, top_row);
            if (difference.empty()) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        session.pump(static_cast<int>(left < 50 ? left : 50));
    }
}

bool terminal_taken_by_console_host(const TerminalSession& session) {
    // `stty -g`: input, output, control and local flags in hex, then the
    // control characters.
    const std::string settings = session.stty_settings();
    size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        at = settings.find(':', at);
        if (at == std::string::npos) return false;
        ++at;
    }
    char* end = nullptr;
    const unsigned long local_flags = std::strtoul(settings.c_str() + at, &end, 16);
    if (end == settings.c_str() + at || *end != ':') return false;
    return (local_flags & (ECHO | ICANON)) == 0;
}

bool wait_for_console_host(TerminalSession& session, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!terminal_taken_by_console_host(session)) {
        if (Clock::now() >= deadline) return false;
        session.pump(20);
    }
    return true;
}

std::string type_keys_against(TerminalSession& session, const std::vector<Snapshot>& frames,
                              const std::vector<Key>& keys, int top_row) {
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string difference;
        // The first frame waits for Wine to start as well.
        if (!wait_for_screen(session, frames[i], difference, i == 0 ? first_frame_ms : key_frame_ms, top_row)) {
            return "at key wait " + std::to_string(i) + ": " + difference;
        }
        if (i == 0 && !wait_for_console_host(session, first_frame_ms)) {
            return "the console host never put the terminal in raw mode: " + session.stty_settings();
        }
        session.send(wine_key_bytes(i < keys.size() ? keys[i] : keys::esc));
    }
    return "";
}

int wine_process_of(const std::string& program) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string command_line(std::istreambuf_iterator<char>(in), {});
        std::string first = command_line.substr(0, command_line.find('\0'));
        if (first == program) return std::stoi(name);
    }
    return -1;
}

}  // namespace pagina_test
