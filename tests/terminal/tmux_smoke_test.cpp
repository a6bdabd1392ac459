// A second, independent terminal emulator: tmux. The viewer runs in a
// detached tmux session of 80x25 (or 80x24) on a private server; keys go in with
// send-keys as tmux sends them, the screen comes out of capture-pane.
// (capture-pane does not report the colour of cells that were only erased;
// those are checked with libvterm in the other end-to-end tests.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_viewer.h"
#include "support/posix_fixtures.h"
#include "support/terminal_harness.h"
#include "support/test_document.h"

using namespace pagina_test;

namespace {

std::string run(const std::string& command) {
    return shell_output(command);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

class TmuxSession {
public:
    // The program's exit status goes to status_file; the pane then stays
    // as the program left it, with nothing written after it.
    // PAGINA_KEEP_SCREEN=1 when keep_screen, else not set.
    TmuxSession(const std::string& program, const std::string& status_file, bool keep_screen = false,
                int rows = 25)
        : tmux_("tmux -L pagina-test-" + std::to_string(getpid()) + " -f /dev/null") {
        std::string environment = keep_screen ? "env PAGINA_KEEP_SCREEN=1 " : "env -u PAGINA_KEEP_SCREEN ";
        run(tmux_ + " new-session -d -x 80 -y " + std::to_string(rows) + " -s view \"" + environment +
            program + "; echo \\$? > " + status_file + "; exec sleep 60\"");
    }
    ~TmuxSession() { run(tmux_ + " kill-server"); }

    void keys(const std::string& names) { run(tmux_ + " send-keys -t view " + names); }
    std::vector<std::string> screen() { return lines(run(tmux_ + " capture-pane -p -t view")); }
    std::string coloured_screen() { return run(tmux_ + " capture-pane -p -e -t view"); }
    std::string pane(const std::string& format) {
        std::string out = run(tmux_ + " display-message -p -t view '" + format + "'");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Waits until a row of the pane holds the text (at most state_wait_ms).
    bool wait_for(int row, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(state_wait_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<std::string> rows = screen();
            if (static_cast<int>(rows.size()) > row &&
                rows[static_cast<size_t>(row)].find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::string tmux_;
};

std::string numbered_text(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Document line " + std::to_string(i) + "\n";
    return text;
}

bool have_tmux() {
    return run("command -v tmux").find("tmux") != std::string::npos;
}

// The exit status the pane's shell wrote, once it is there (at most
// state_wait_ms).
std::string exit_status(const std::string& status_file) {
    std::string status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(state_wait_ms);
    while (status.empty() && std::chrono::steady_clock::now() < deadline) {
        status = run("cat '" + status_file + "'");
        if (status.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

class TmuxSmoke : public ::testing::TestWithParam<bool> {};

// With the parameter, PAGINA_KEEP_SCREEN=1: the last screen stays on the
// pane; without, the viewer is on tmux's alternate screen and the pane's
// own screen comes back at the end.
TEST_P(TmuxSmoke, ViewerShowsMovesAndQuitsInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const bool keep_screen = GetParam();
    std::string dir = make_temporary_directory();
    std::string viewer = shipped_viewer_path("PAGINA1");
    std::string expected_banner = "User's Guide";
    if (viewer.empty()) {
        viewer = dir + "/FIXTURE";
        std::string text;
        for (int i = 1; i <= 100; ++i) text += "Document line " + std::to_string(i) + "\n";
        ASSERT_TRUE(write_fixture_viewer(viewer, make_image(text), "Fixture User's Guide"));
    }
    std::string status_file = dir + "/status";
    TmuxSession tmux(viewer, status_file, keep_screen);
    ASSERT_TRUE(tmux.wait_for(24, "Row=0001,Col=001"));
    EXPECT_EQ(tmux.pane("#{alternate_on}"), keep_screen ? "0" : "1");
    std::vector<std::string> first = tmux.screen();
    ASSERT_GE(first.size(), 25u);
    EXPECT_NE(first[0].find(expected_banner), std::string::npos) << first[0];
    EXPECT_EQ(first[24], "Esc=Quit,T=Print,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001");
    // Banner and status row in bright white on black, as tmux reports it.
    std::string coloured = tmux.coloured_screen();
    EXPECT_NE(coloured.find("\x1b[97m"), std::string::npos);
    EXPECT_NE(coloured.find("\x1b[40m"), std::string::npos);

    tmux.keys("Down");
    ASSERT_TRUE(tmux.wait_for(24, "Row=0002"));
    std::vector<std::string> after_down = tmux.screen();
    // The page moved up by one row: row 1 now shows what row 2 showed.
    EXPECT_EQ(after_down[1], first[2]);
    EXPECT_EQ(after_down[22], first[23]);
    tmux.keys("NPage");
    ASSERT_TRUE(tmux.wait_for(24, "Row=0024"));
    tmux.keys("Up");
    ASSERT_TRUE(tmux.wait_for(24, "Row=0023"));
    tmux.keys("Home");
    ASSERT_TRUE(tmux.wait_for(24, "Row=0001"));
    EXPECT_EQ(tmux.screen()[1], first[1]);

    tmux.keys("Escape");
    EXPECT_EQ(exit_status(status_file), "0\n");
    std::vector<std::string> left = tmux.screen();
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0");
    if (keep_screen) {
        EXPECT_EQ(left[1], first[1]);
        // The screen model leaves its cursor on row 23; the terminal's goes
        // to the start of the cleared status row, where the shell's prompt
        // comes.
        EXPECT_EQ(tmux.pane("#{cursor_y},#{cursor_x}"), "24,0");
    } else {
        // The pane's own screen, blank before the viewer, and its cursor.
        for (const std::string& row : left) EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
        EXPECT_EQ(tmux.pane("#{cursor_y},#{cursor_x}"), "0,0");
    }
    system(("rm -rf '" + dir + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Screens, TmuxSmoke, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("ScreenKept") : std::string("AlternateScreen");
                         });

// A pane of 24 rows shows the page and the status row, the banner left
// out; the keys and the way out work as on 25.
TEST(TmuxSmokeSmall, ViewerShowsAllButTheBannerOnTwentyFourRows) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temporary_directory();
    std::string viewer = dir + "/FIXTURE";
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "Document line " + std::to_string(i) + "\n";
    ASSERT_TRUE(write_fixture_viewer(viewer, make_image(text), "Small pane banner"));
    std::string status_file = dir + "/status";
    TmuxSession tmux(viewer, status_file, false, 24);
    ASSERT_TRUE(tmux.wait_for(23, "Row=0001,Col=001"));
    std::vector<std::string> first = tmux.screen();
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(first[0].rfind("Document line 1", 0), 0u) << first[0];
    for (const std::string& row : first) EXPECT_EQ(row.find("Small pane banner"), std::string::npos) << row;
    tmux.keys("Down");
    ASSERT_TRUE(tmux.wait_for(23, "Row=0002"));
    EXPECT_EQ(tmux.screen()[0].rfind("Document line 2", 0), 0u) << tmux.screen()[0];
    tmux.keys("Escape");
    EXPECT_EQ(exit_status(status_file), "0\n");
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0");
    system(("rm -rf '" + dir + "'").c_str());
}

// Keys as tmux sends them: keypad Enter is a line feed, which ends the
// go-to-line prompt as Enter does; Esc Esc sent at once cancels the
// prompt and then quits.
TEST(TmuxKeys, KeypadEnterEndsAPromptAndEscEscCancelsAndQuits) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temporary_directory();
    std::string viewer = dir + "/FIXTURE";
    ASSERT_TRUE(write_fixture_viewer(viewer, make_image(numbered_text(100)), "Keys banner"));
    std::string status_file = dir + "/status";
    TmuxSession tmux(viewer, status_file);
    ASSERT_TRUE(tmux.wait_for(24, "Row=0001"));
    tmux.keys("n 2 0 KPEnter");
    ASSERT_TRUE(tmux.wait_for(24, "Row=0020")) << tmux.screen()[24];
    tmux.keys("n 5");
    ASSERT_TRUE(tmux.wait_for(24, "5"));
    tmux.keys("Escape Escape");
    EXPECT_EQ(exit_status(status_file), "0\n");
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0");
    system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
