// pagina-build --view: the viewer built and shown at once in the current
// terminal (a pseudo-terminal read by a terminal emulator), nothing left
// behind, the viewer's exit status given back, and the source's warnings
// printed before the screen is taken over and again after it ends.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "run_command.h"
#include "support/terminal_harness.h"

namespace {
int rows_holding(const pagina_test::TerminalSession& session, const std::string& text) {
    int count = 0;
    for (int row = 0; row < 25; ++row) count += session.row_text(row).find(text) != std::string::npos;
    return count;
}

TEST(View, ShowsTheDocumentAtOnceAndLeavesNothingBehind) {
    TempDir dir;
    TempDir temporary;
    write_whole_file(dir.file("draft.txt"), "A draft to look at\n\tindented ~1 by a tab\n");
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.arguments = {dir.file("draft.txt"), "--view", "--banner", "Draft banner", "--tabs", "4"};
    options.environment = {"TMPDIR=" + temporary.path()};
    // The viewer's last screen left on the terminal, over the warnings.
    options.keep_screen = true;
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    ASSERT_TRUE(session.wait_for_text(24, "Row=0001,Col=001")) << session.row_text(24);
    EXPECT_NE(session.row_text(0).find("Draft banner"), std::string::npos);
    EXPECT_EQ(session.row_text(1).substr(0, 18), "A draft to look at");
    EXPECT_EQ(session.row_text(2).substr(0, 23), "    indented 1 by a tab");
    const std::string warning = "draft.txt:2:11: warning: '~' and one hex digit '1' make no colour code";
    // Printed before the viewer took the screen.
    EXPECT_LT(session.output().find(warning), session.output().find("Draft banner"));
    EXPECT_TRUE(temporary.names().empty()) << "the viewer's file stays while it runs";
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
    session.wait_quiet();
    // And visible after it ended.
    EXPECT_EQ(rows_holding(session, "draft.txt:2:11: warning: '~' and one"), 1) << session.output();
    EXPECT_TRUE(temporary.names().empty());
    EXPECT_TRUE(dir.names() == std::vector<std::string>{"draft.txt"});
}

// The viewer's exit status is the builder's, and the viewer's own
// messages start with the name the user typed.
TEST(View, GivesTheViewersExitStatusAndMessages) {
    TempDir dir;
    write_whole_file(dir.file("draft.txt"), "Too small a terminal\n");
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.rows = 20;
    options.arguments = {dir.file("draft.txt"), "--view"};
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    EXPECT_EQ(session.wait_exit(), 1);
    session.wait_quiet();
    EXPECT_EQ(session.output().rfind("pagina-build: ", 0), 0u) << session.output();
    EXPECT_EQ(session.output().find("pagina-view"), std::string::npos) << session.output();
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::string stat = read_whole_file("/proc/" + std::string(entry->d_name) + "/stat");
        size_t after_name = stat.rfind(')');
        if (after_name == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + after_name + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            children.push_back(pid);
        }
    }
    closedir(proc);
    return children;
}

// A builder told to end while its viewer shows passes the signal on, waits
// for the viewer and ends by the same signal: no viewer is left on the
// terminal.
TEST(View, EndingSignalsArePassedOnToTheViewer) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        TempDir dir;
        write_whole_file(dir.file("draft.txt"), "A draft\n");
        pagina_test::TerminalSession session;
        pagina_test::SessionOptions options;
        options.arguments = {dir.file("draft.txt"), "--view"};
        ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
        ASSERT_TRUE(session.wait_for_text(24, "Row=0001,Col=001")) << session.row_text(24);
        std::vector<pid_t> viewers = children_of(session.pid());
        ASSERT_EQ(viewers.size(), 1u);
        session.signal(signal_number);
        EXPECT_EQ(session.wait_exit(), 128 + signal_number) << signal_number;
        EXPECT_NE(kill(viewers[0], 0), 0) << "the viewer outlived the builder";
        EXPECT_EQ(errno, ESRCH);
    }
}

// A viewer killed outright (SIGKILL, as an out-of-memory kill does) puts
// nothing back itself: the builder, still waiting for it, leaves the
// alternate screen and the viewer's settings and puts the terminal's modes
// back, on the alternate screen and on the terminal's own.
TEST(View, AKilledViewersTerminalIsPutBackByTheBuilder) {
    for (bool keep_screen : {false, true}) {
        TempDir dir;
        write_whole_file(dir.file("draft.txt"), "A draft\n");
        pagina_test::TerminalSession session;
        pagina_test::SessionOptions options;
        options.arguments = {dir.file("draft.txt"), "--view"};
        options.keep_screen = keep_screen;
        ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
        ASSERT_TRUE(session.wait_for_text(24, "Row=0001,Col=001")) << session.row_text(24);
        ASSERT_NE(session.stty_settings(), session.initial_stty_settings()) << "the viewer took no raw mode";
        EXPECT_EQ(session.screen().alternate_screen(), !keep_screen);
        std::vector<pid_t> viewers = children_of(session.pid());
        ASSERT_EQ(viewers.size(), 1u);
        const size_t before_kill = session.output().size();
        ASSERT_EQ(kill(viewers[0], SIGKILL), 0);
        EXPECT_EQ(session.wait_exit(), 128 + SIGKILL) << "keep screen " << keep_screen;
        session.wait_quiet();
        EXPECT_EQ(session.stty_settings(), session.initial_stty_settings()) << "keep screen " << keep_screen;
        EXPECT_FALSE(session.screen().alternate_screen()) << "keep screen " << keep_screen;
        // The scroll region and colours go back as the viewer's own way out
        // sends them.
        const std::string after = session.output().substr(before_kill);
        EXPECT_NE(after.find("\x1b[r"), std::string::npos) << after;
        EXPECT_NE(after.find("\x1b[0m"), std::string::npos) << after;
    }
}

TEST(View, WritesNothingAndTakesNoOutput) {
    TempDir dir;
    write_whole_file(dir.file("draft.txt"), "Draft\n");
    CommandResult run = run_builder({dir.file("draft.txt"), "--view", "-o", dir.file("out")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "pagina-build: error: --view shows the terminal viewer and writes nothing; it takes no -o, "
                       "--image or --check\n");
    // A source with an error shows nothing and says why.
    write_whole_file(dir.file("bad.txt"), "a\rb\n");
    run = run_builder({dir.file("bad.txt"), "--view"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, dir.file("bad.txt") +
                           ":1:2: error: carriage return without a line feed; a line ends with LF or CR LF\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad.txt", "draft.txt"}));
}
}  // namespace

namespace {
// A viewer or an image sent to the terminal would fill it with binary
// bytes: -o /dev/tty and "-" on a terminal are refused, and nothing of
// the program reaches the screen.
TEST(TerminalOutput, BinaryOutputIsNotWrittenToTheTerminal) {
    TempDir dir;
    write_whole_file(dir.file("draft.txt"), "Draft\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{dir.file("draft.txt"), "-o", "/dev/tty"},
         "pagina-build: error: will not write binary output to the terminal /dev/tty"},
        {{dir.file("draft.txt"), "--image", "-"},
         "pagina-build: error: will not write binary output to the terminal; redirect standard output"},
    };
    for (const Case& c : cases) {
        pagina_test::TerminalSession session;
        pagina_test::SessionOptions options;
        options.arguments = c.arguments;
        ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
        EXPECT_EQ(session.wait_exit(), 1) << c.message;
        session.wait_quiet();
        EXPECT_EQ(session.output(), c.message + "\r\n");
    }
}
}  // namespace
