// The viewer inside GNU screen (Debian's screen, its own configuration),
// and screen inside the in-memory terminal emulator (libvterm). screen's
// terminal descriptions lack bce and it fills erased, deleted and
// scrolled-in cells with the outer terminal's own background; with its
// default `altscreen off` the viewer's alternate screen does nothing and
// the page stays on the window after the viewer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/fixture_viewer.h"
#include "support/screen_difference.h"
#include "support/scripted_console.h"
#include "support/terminal_harness.h"
#include "support/test_document.h"
#include "blue_page.h"
#include "posix/posix_dos_services.h"

using namespace pagina_test;

namespace {

const std::string E = "\x1b";
const std::string banner_text = "Blue page banner";

bool have_screen() {
    return access("/usr/bin/screen", X_OK) == 0;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ViewerInGnuScreen : public ::testing::Test {
protected:
    std::string dir, viewer, pid_file;
    std::vector<uint8_t> image = make_image(blue_page());

    void SetUp() override {
        if (!have_screen()) GTEST_SKIP() << "GNU screen is not installed";
        dir = make_temporary_directory();
        viewer = dir + "/BLUE";
        pid_file = dir + "/viewer.pid";
        std::string error;
        ASSERT_TRUE(write_fixture_viewer(viewer, image, banner_text, &error)) << error;
        mkdir((dir + "/screens").c_str(), 0700);
        chmod((dir + "/screens").c_str(), 0700);
        // Debian's configuration as it is, only without the start message.
        std::ofstream(dir + "/screenrc") << "source /etc/screenrc\nstartup_message off\n";
    }
    void TearDown() override {
        if (!dir.empty()) system(("rm -rf '" + dir + "'").c_str());
    }

    // screen with one window: a shell that runs the viewer (its pid in
    // pid_file), then writes "[exit N]" where the cursor is (no line end,
    // which would scroll the window) and waits.
    bool start(TerminalSession& term) {
        SessionOptions options;
        options.environment = {"SCREENDIR=" + dir + "/screens", "HOME=" + dir, "SHELL=/bin/sh",
                               "TERM=xterm-256color"};
        std::string script = "sh -c 'echo $$ > " + pid_file + "; exec " + viewer + "'; printf \"[exit %s]\" $?; exec sleep 120";
        options.arguments = {"-c", dir + "/screenrc", "-S", "pagina-test", "sh", "-c", script};
        return term.start("/usr/bin/screen", options);
    }

    pid_t viewer_pid(TerminalSession& term) {
        std::string text;
        term.wait_until([&] {
            text = read_all(pid_file);
            return !text.empty() && text.back() == '\n';
        });
        return static_cast<pid_t>(atol(text.c_str()));
    }

    static std::string difference(const TerminalSession& term, const Snapshot& shot) {
        return screen_difference(term.screen(), shot.cells, shot.cursor_row, shot.cursor_column, false,
                                 ScreenColours::ansi);
    }

    // Waits until the window shows the picture, every cell's glyph and
    // colours; a failure names the first differing cell.
    static void expect_shows(TerminalSession& term, const Snapshot& shot, const std::string& when) {
        bool shown = term.wait_until([&] { return difference(term, shot).empty(); }, state_wait_ms);
        EXPECT_TRUE(shown) << when << ": " << difference(term, shot);
    }

    ViewerRun model_run(const std::vector<Key>& keys) {
        set_output_is_console(true);
        ViewerRun run = run_viewer_with(image, keys, banner_text);
        set_output_is_console(false);
        return run;
    }

    // The page stays on the window (no alternate screen there); the
    // shell's lines start on the status row, under it: each line end
    // scrolls the window, so the page is then higher by that many rows.
    void expect_page_kept_and_shell_under_it(TerminalSession& term, const Snapshot& last,
                                             const std::vector<std::string>& shell_lines) {
        const int scrolled = static_cast<int>(shell_lines.size()) - 1;
        bool written = term.wait_for_text(24, shell_lines.back());
        std::string rows;
        for (int row = 0; row < 25; ++row) rows += term.row_text(row) + "\n";
        ASSERT_TRUE(written) << rows;
        for (int i = 0; i <= scrolled; ++i) {
            EXPECT_EQ(term.row_text(24 - scrolled + i).rfind(shell_lines[static_cast<size_t>(i)], 0), 0u) << rows;
        }
        if (scrolled == 0) {
            EXPECT_NE(term.row_text(0).find(banner_text), std::string::npos) << rows;
        }
        for (int row = 1; row < 24; ++row) {
            if (row - scrolled < 0) continue;
            EXPECT_EQ(term.row_text(row - scrolled).substr(0, 8), last.row_text(row).substr(0, 8))
                << "row " << row << "\n" << rows;
        }
    }
};

// Every cell in the model's colours: after the first frame, after three
// Downs (each scrolled by screen, the new row written whole) and after the
// anchor jump F5 (a repaint), then Esc.
TEST_F(ViewerInGnuScreen, EveryCellHasItsColourAfterScrollsAndJumps) {
    const Key f5 = {0x3F, 0x00};
    ViewerRun run = model_run({keys::down, keys::down, keys::down, f5, keys::esc});
    ASSERT_EQ(run.frames.size(), 5u);
    TerminalSession term;
    ASSERT_TRUE(start(term));
    expect_shows(term, run.frames[0], "first frame");
    for (int i = 1; i <= 3; ++i) {
        term.send(E + "[B");
        expect_shows(term, run.frames[static_cast<size_t>(i)], "after Down " + std::to_string(i));
    }
    term.send(E + "[15~");
    expect_shows(term, run.frames[4], "after F5");
    EXPECT_NE(run.frames[4].row_text(1), run.frames[3].row_text(1));  // F5 jumped
    term.send(E);
    expect_page_kept_and_shell_under_it(term, run.frames[4], {"[exit 0]"});
}

// SIGTERM and SIGHUP end the viewer with the page kept and the shell's
// words under it, not over the banner.
TEST_F(ViewerInGnuScreen, ASignalLeavesTheShellsWordsUnderThePage) {
    ViewerRun run = model_run({keys::down, keys::esc});
    struct Way {
        int signal_number;
        const char* shell_says;  // what the shell writes for a job the signal ended
    };
    for (Way way : {Way{SIGTERM, "Terminated"}, Way{SIGHUP, "Hangup"}}) {
        const int signal_number = way.signal_number;
        SCOPED_TRACE(way.shell_says);
        unlink(pid_file.c_str());
        TerminalSession term;
        ASSERT_TRUE(start(term));
        pid_t pid = viewer_pid(term);
        ASSERT_GT(pid, 0);
        expect_shows(term, run.frames[0], "first frame");
        term.send(E + "[B");
        expect_shows(term, run.frames[1], "after Down");
        kill(pid, signal_number);
        expect_page_kept_and_shell_under_it(
            term, run.frames[1], {way.shell_says, "[exit " + std::to_string(128 + signal_number) + "]"});
    }
}

// Ctrl+Z under an interactive bash in the window: the page stays, the
// job's "Stopped" line and the prompt come under it; fg brings the viewer
// back whole, Esc ends it.
TEST_F(ViewerInGnuScreen, CtrlZLeavesStoppedUnderThePageAndFgBringsItBack) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
    ViewerRun run = model_run({keys::down, keys::esc});
    TerminalSession term;
    SessionOptions options;
    options.environment = {"SCREENDIR=" + dir + "/screens", "HOME=" + dir, "SHELL=/bin/bash",
                           "TERM=xterm-256color", "PS1=$ "};
    options.arguments = {"-c", dir + "/screenrc", "-S", "pagina-test", "/bin/bash", "--norc", "--noprofile", "-i"};
    ASSERT_TRUE(term.start("/usr/bin/screen", options));
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(0).rfind("$ ", 0) == 0; }));
    term.send(viewer + "\r");
    expect_shows(term, run.frames[0], "first frame");
    term.send(E + "[B");
    expect_shows(term, run.frames[1], "after Down");
    term.send("\x1a");
    int stopped_row = -1;
    ASSERT_TRUE(term.wait_until([&] {
        for (int row = 0; row < 25; ++row) {
            if (term.row_text(row).find("Stopped") != std::string::npos) stopped_row = row;
        }
        return stopped_row >= 0 && term.row_text(24).rfind("$ ", 0) == 0;
    }));
    std::string rows;
    for (int row = 0; row < 25; ++row) rows += term.row_text(row) + "\n";
    // bash writes a line end, the job's line and the prompt from where the
    // cursor was, the start of the cleared status row: the page moved up
    // by the two line ends, each row whole, the cleared row under it.
    ASSERT_EQ(stopped_row, 23) << rows;
    const int scrolled = 2;
    EXPECT_EQ(term.row_text(22).find_first_not_of(' '), std::string::npos) << rows;
    for (int row = 1 + scrolled; row < 24; ++row) {
        EXPECT_EQ(term.row_text(row - scrolled).substr(0, 8), run.frames[1].row_text(row).substr(0, 8))
            << "row " << row << "\n" << rows;
    }
    term.send("fg\r");
    expect_shows(term, run.frames[1], "after fg");
    term.send(E);
    ASSERT_TRUE(term.wait_until([&] {
        for (int row = 0; row < 25; ++row) {
            if (term.row_text(row).rfind("$ ", 0) == 0 && row > stopped_row - 2) return true;
        }
        return false;
    }));
}

}  // namespace
