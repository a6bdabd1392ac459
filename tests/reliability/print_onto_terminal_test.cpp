// A print onto the terminal itself (T to /dev/tty) of a document that
// holds control sequences: insert mode, mouse tracking, autowrap off, the
// application keypad and cursor keys, a hidden cursor, origin mode, focus
// and paste reports, the wheel's cursor keys off. After the text the
// terminal must be back in the modes the viewer set and found: the view
// painted right over it, the keys as before, and after Esc the terminal
// as it was before the viewer. Checked in two emulators: libvterm (in a
// pseudo-terminal of the test's own) and tmux (a private server).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_viewer.h"
#include "support/posix_fixtures.h"
#include "support/screen_difference.h"
#include "support/scripted_console.h"
#include "support/snapshot_checks.h"
#include "support/terminal_harness.h"
#include "support/test_document.h"
#include "posix/posix_dos_services.h"

using namespace pagina_test;

namespace {

const std::string E = "\x1b";
const char* const banner_text = "Modes after a print";

// Each line sets a mode the viewer never sets; the last one marks the end,
// after enough lines for the page to move.
std::string filler_lines() {
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += "Filler line " + std::to_string(i) + "\n";
    return lines;
}
const std::string controls_document =
    "Plain line\n"
    "Insert mode \x1b[4h on\n"
    "Mouse tracking \x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h on\n"
    "Autowrap \x1b[?7l off\n"
    "Keypad \x1b= and cursor keys \x1b[?1h for applications\n"
    "Cursor \x1b[?25l hidden\n"
    "Origin \x1b[?6h mode, focus \x1b[?1004h and paste \x1b[?2004h reports\n"
    "Wheel keys \x1b[?1007l off\n" +
    filler_lines() + "Last line\n";

class PrintOntoTheTerminal : public ::testing::TestWithParam<bool> {
protected:
    TempDir dir;
    std::vector<uint8_t> image = make_image(controls_document);
    std::string viewer = dir.file("CONTROLS");

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(write_fixture_viewer(viewer, image, banner_text, &error)) << error;
    }
    ViewerRun model_run(const std::vector<Key>& keys) {
        set_output_is_console(true);
        ViewerRun run = run_viewer_with(image, keys, banner_text);
        set_output_is_console(false);
        return run;
    }
};

// What libvterm shows of the modes: the bytes of an arrow and a keypad
// key, the cursor, mouse reports and the screen in use.
struct VtermModes {
    std::string up, keypad_five;
    bool cursor_visible;
    int mouse;
    bool alternate;
    bool operator==(const VtermModes&) const = default;
};
VtermModes modes_of(VirtualTerminal& vt) {
    return {vt.key_bytes(VTERM_KEY_UP), vt.key_bytes(VTERM_KEY_KP_5), vt.cursor_visible(), vt.mouse_mode(),
            vt.alternate_screen()};
}
std::ostream& operator<<(std::ostream& out, const VtermModes& m) {
    auto shown = [](const std::string& bytes) {
        std::string s;
        for (char c : bytes) s += c == '\x1b' ? std::string("ESC") : std::string(1, c);
        return s;
    };
    return out << "{up " << shown(m.up) << ", keypad 5 " << shown(m.keypad_five) << ", cursor "
               << (m.cursor_visible ? "shown" : "hidden") << ", mouse " << m.mouse << ", "
               << (m.alternate ? "alternate" : "normal") << " screen}";
}

// With the parameter, PAGINA_KEEP_SCREEN=1 (no alternate screen).
TEST_P(PrintOntoTheTerminal, LeavesTheModesTheViewerSetAndFoundInLibvterm) {
    const bool keep_screen = GetParam();
    ViewerRun run = model_run({keys::down, keys::esc});
    TerminalSession term;
    SessionOptions options;
    options.keep_screen = keep_screen;
    const VtermModes found = modes_of(term.screen());
    ASSERT_TRUE(term.start(viewer, options));
    auto shows = [&](const Snapshot& shot) {
        return term.wait_until(
            [&] { return screen_difference(term.screen(), shot.cells, shot.cursor_row, shot.cursor_column).empty(); });
    };
    ASSERT_TRUE(shows(run.frames[0])) << "first frame";
    VtermModes viewers = modes_of(term.screen());
    EXPECT_EQ(viewers.alternate, !keep_screen);

    term.send("t");
    ASSERT_TRUE(term.wait_for_text(5, "ENTER:", state_wait_ms));
    term.send("/dev/tty\r");
    ASSERT_TRUE(term.wait_until([&] { return term.output().find("Last line") != std::string::npos; }));
    EXPECT_TRUE(shows(run.frames[0]))
        << "after the print: "
        << screen_difference(term.screen(), run.frames[0].cells, run.frames[0].cursor_row, run.frames[0].cursor_column);
    EXPECT_EQ(modes_of(term.screen()), viewers) << "while the viewer runs on";
    if (!keep_screen) {
        // The wheel's cursor keys, which the text turned off, are on again.
        EXPECT_GT(term.output().rfind("\x1b[?1007h"), term.output().find("Last line"));
    }
    term.send(E + "[B");
    EXPECT_TRUE(shows(run.frames[1])) << "after Down";
    term.send(E);
    ASSERT_EQ(term.wait_exit(state_wait_ms), 0);

    EXPECT_EQ(modes_of(term.screen()), found) << "after Esc";
    // Text replaces, not inserts; and wraps at the last column.
    term.screen().feed("\x1b[1;1HAB\x1b[1;1HX\x1b[2;80HYZ");
    EXPECT_EQ(term.row_text(0).substr(0, 2), "XB") << "insert mode is still on";
    EXPECT_EQ(term.screen().glyph(1, 79), static_cast<uint32_t>('Y'));
    EXPECT_EQ(term.screen().glyph(2, 0), static_cast<uint32_t>('Z')) << "autowrap is still off";
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// ---- tmux -----------------------------------------------------------------------

// A command's output without the line ends it ends with.
std::string run(const std::string& command) {
    std::string out = shell_output(command);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool eventually(const std::function<bool()>& condition, int timeout_ms) {
    auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeout_ms)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The modes tmux keeps for a pane.
const char* const tmux_modes =
    "insert=#{insert_flag} wrap=#{wrap_flag} keypad=#{keypad_flag} cursor-keys=#{keypad_cursor_flag} "
    "cursor=#{cursor_flag} mouse=#{mouse_any_flag} sgr-mouse=#{mouse_sgr_flag} origin=#{origin_flag}";

TEST_P(PrintOntoTheTerminal, LeavesTheModesTheViewerSetAndFoundInTmux) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    const bool keep_screen = GetParam();
    const std::string tmux = "tmux -L pagina-print-" + std::to_string(getpid()) + " -f /dev/null";
    const std::string status = dir.file("status");
    // A pane where nothing ran shows the modes as found; the viewer runs in
    // another, which stays once it has ended.
    run(tmux + " new-session -d -x 80 -y 25 -s found 'exec sleep 60'");
    run(tmux + " new-session -d -x 80 -y 25 -s view \"env " +
        (keep_screen ? std::string("PAGINA_KEEP_SCREEN=1 ") : std::string("-u PAGINA_KEEP_SCREEN ")) + viewer +
        "; echo \\$? > " + status + "; exec sleep 60\"");
    struct KillServer {
        std::string tmux;
        ~KillServer() { run(tmux + " kill-server"); }
    } kill_server{tmux};
    auto pane = [&](const std::string& session, const std::string& format) {
        return run(tmux + " display-message -p -t " + session + " '" + format + "'");
    };
    auto row = [&](int index) {
        return run(tmux + " capture-pane -p -t view -S " + std::to_string(index) + " -E " + std::to_string(index));
    };
    const std::string found = pane("found", tmux_modes);
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(eventually([&] { return row(24).find("Row=0001") != std::string::npos; }, state_wait_ms));
    const std::string first_banner = row(0);
    EXPECT_EQ(pane("view", tmux_modes), found) << "the viewer's own modes";

    run(tmux + " send-keys -t view t");
    ASSERT_TRUE(eventually([&] { return row(5).find("ENTER:") != std::string::npos; }, state_wait_ms));
    run(tmux + " send-keys -t view -l /dev/tty");
    run(tmux + " send-keys -t view Enter");
    // The view painted again over the text.
    ASSERT_TRUE(eventually(
        [&] { return row(0) == first_banner && row(24).find("Row=0001") != std::string::npos && row(5).find("ENTER:") == std::string::npos; },
        state_wait_ms))
        << row(0) << "\n" << row(5) << "\n" << row(24);
    EXPECT_EQ(pane("view", tmux_modes), found) << "while the viewer runs on";
    EXPECT_EQ(pane("view", "#{alternate_on}"), keep_screen ? "0" : "1");
    run(tmux + " send-keys -t view Down");
    EXPECT_TRUE(eventually([&] { return row(24).find("Row=0002") != std::string::npos; }, state_wait_ms))
        << "Down was not taken: " << row(24);
    run(tmux + " send-keys -t view Escape");
    ASSERT_TRUE(eventually([&] { return read_whole_file(status) == "0\n"; }, state_wait_ms));
    EXPECT_EQ(pane("view", tmux_modes), found) << "after Esc";
    EXPECT_EQ(pane("view", "#{alternate_on}"), "0");
}

INSTANTIATE_TEST_SUITE_P(Screens, PrintOntoTheTerminal, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("ScreenKept") : std::string("AlternateScreen");
                         });

}  // namespace
