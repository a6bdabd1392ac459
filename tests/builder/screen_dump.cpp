// Runs a viewer in a pseudo-terminal read by a terminal emulator (libvterm),
// presses the named keys, and prints the 80x25 screen it shows: one line per
// cell, "row column code-point foreground background blink", colours as the
// terminal's palette indices. tools/make_screenshot.sh turns this into the
// README's picture.
//
//   pagina_screen_dump VIEWER [KEY...]      keys: F1-F10, Up, Down, PgUp,
//                                           PgDn, Home, End, Left, Right
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "support/terminal_harness.h"

namespace {
bool key_of(const std::string& name, VTermKey& key) {
    static const std::map<std::string, VTermKey> named{
        {"Up", VTERM_KEY_UP},         {"Down", VTERM_KEY_DOWN},       {"Left", VTERM_KEY_LEFT},
        {"Right", VTERM_KEY_RIGHT},   {"Home", VTERM_KEY_HOME},       {"End", VTERM_KEY_END},
        {"PgUp", VTERM_KEY_PAGEUP},   {"PgDn", VTERM_KEY_PAGEDOWN},
    };
    auto found = named.find(name);
    if (found != named.end()) {
        key = found->second;
        return true;
    }
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10) {
            key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
            return true;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s VIEWER [KEY...]\n", argv[0]);
        return 2;
    }
    pagina_test::TerminalSession session;
    if (!session.start(argv[1]) || !session.wait_for_text(24, "Row=")) {
        std::fprintf(stderr, "%s: the viewer did not draw its screen\n", argv[0]);
        return 1;
    }
    session.wait_quiet();
    for (int i = 2; i < argc; ++i) {
        VTermKey key{};
        if (!key_of(argv[i], key)) {
            std::fprintf(stderr, "%s: unknown key %s\n", argv[0], argv[i]);
            return 2;
        }
        session.press(key);
        session.wait_quiet();
    }
    const pagina_test::VirtualTerminal& screen = session.screen();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            std::printf("%d %d %04X %d %d %d\n", row, column, screen.glyph(row, column),
                        screen.foreground(row, column), screen.background(row, column),
                        screen.blink(row, column) ? 1 : 0);
        }
    }
    session.press(VTERM_KEY_ESCAPE);
    session.wait_exit();
    return 0;
}
