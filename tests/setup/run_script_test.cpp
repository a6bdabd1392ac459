// run.sh as a reader meets it: it checks the terminal before building,
// says what it builds and shows the build's progress, starts the viewer in
// the folder it was run from, says nothing when the build has nothing to
// do, and shows a failed build's output.
//
// Each test runs a copy of run.sh in a small project of its own: its build
// makes build/PAGINA1 (the shipped viewer, copied) through the target
// run.sh builds, and waits for the test's word ("go") before that, so that
// the test can look at the build in progress.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "run_command.h"
#include "support/terminal_harness.h"

namespace {
using pagina_test::SessionOptions;
using pagina_test::TerminalSession;

constexpr int build_timeout_ms = 120000;

// The project's build: the step that makes the viewer, or a step that
// fails with the given line.
std::string project_lists(const std::string& failing_line) {
    std::string step = failing_line.empty()
                           ? "  COMMAND ${CMAKE_COMMAND} -E copy " PAGINA_SHIPPED_VIEWER " ${CMAKE_BINARY_DIR}/PAGINA1\n"
                           : "  COMMAND sh -c \"echo '" + failing_line + "'; exit 3\"\n";
    return "cmake_minimum_required(VERSION 3.20)\n"
           "project(RunScriptProject NONE)\n"
           "add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/PAGINA1\n"
           // The step waits for the test's word, and ends by itself once the
           // test's folder is gone, so a test that fails midway leaves no
           // build behind it.
           "  COMMAND sh -c \"while [ ! -e '${CMAKE_SOURCE_DIR}/go' ] && [ -d '${CMAKE_SOURCE_DIR}' ]; do sleep 0.05; done\"\n" +
           step +
           "  DEPENDS ${CMAKE_SOURCE_DIR}/input\n"
           "  COMMENT \"Making the viewer of the run.sh test\"\n"
           "  VERBATIM)\n"
           "add_custom_target(pagina_deliverables DEPENDS ${CMAKE_BINARY_DIR}/PAGINA1)\n";
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_command({"/bin/mkdir", "-p", project() + "/console", reader()}).exit_status, 0);
        ASSERT_EQ(run_command({"/bin/cp", PAGINA_RUN_SCRIPT, script()}).exit_status, 0);
        // run.sh reads the screen's size from the project's header.
        ASSERT_EQ(run_command({"/bin/cp", PAGINA_SCREEN_HEADER, project() + "/console/"}).exit_status, 0);
        write_whole_file(project() + "/input", "the viewer's input\n");
        make_project("");
    }
    void make_project(const std::string& failing_line) {
        write_whole_file(project() + "/CMakeLists.txt", project_lists(failing_line));
    }
    std::string project() const { return scratch.file("project"); }
    std::string reader() const { return scratch.file("reader"); }
    std::string script() const { return project() + "/run.sh"; }
    void let_the_build_go() const { write_whole_file(project() + "/go", ""); }

    // run.sh started from the reader's folder on a terminal of the size.
    bool start(TerminalSession& session, int columns, int rows, const std::string& stdout_path = "") const {
        SessionOptions options;
        options.columns = columns;
        options.rows = rows;
        options.working_directory = reader();
        options.stdout_path = stdout_path;
        return session.start(script(), options);
    }
    // The viewer's first frame, then Esc and a clean end.
    static void see_the_viewer_and_quit(TerminalSession& session) {
        ASSERT_TRUE(session.wait_for_text(24, "Row=0001", build_timeout_ms)) << session.output();
        session.press(VTERM_KEY_ESCAPE);
        EXPECT_EQ(session.wait_exit(), 0);
    }

    TempDir scratch;
};

bool screen_shows(const TerminalSession& session, const std::string& text) {
    for (int row = 0; row < 25; ++row) {
        if (session.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// The size is checked before anything is built: too small is refused,
// saying what to do; 80x24 is enough.
TEST_F(RunScript, ChecksTheTerminalSizeBeforeBuilding) {
    let_the_build_go();
    struct Case {
        int columns;
        int rows;
        bool enough;
    };
    for (const Case& c : {Case{79, 24, false}, Case{80, 23, false}, Case{40, 10, false}, Case{80, 24, true}}) {
        std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        TerminalSession session;
        ASSERT_TRUE(start(session, c.columns, c.rows));
        if (!c.enough) {
            EXPECT_EQ(session.wait_exit(), 1) << size;
            std::string said = session.output();
            EXPECT_NE(said.find("run.sh: the terminal has " + std::to_string(c.columns) + " columns and " +
                                std::to_string(c.rows) + " rows"),
                      std::string::npos)
                << size << ": " << said;
            EXPECT_NE(said.find("make the window at least 80 columns by 24 rows"), std::string::npos) << said;
            EXPECT_FALSE(file_exists(project() + "/build")) << size;
            continue;
        }
        ASSERT_TRUE(session.wait_until([&] { return screen_shows(session, "run.sh: building the viewer"); },
                                       build_timeout_ms))
            << size << ": " << session.output();
        // PAGINA1 then shows the page and its status row on the 24 rows.
        ASSERT_TRUE(session.wait_for_text(23, "Row=0001", build_timeout_ms)) << size << ": " << session.output();
        session.press(VTERM_KEY_ESCAPE);
        EXPECT_EQ(session.wait_exit(), 0) << size;
        EXPECT_TRUE(file_exists(project() + "/build/PAGINA1")) << size;
    }
}

TEST_F(RunScript, WithoutATerminalSaysSoAndBuildsNothing) {
    pagina_test::DetachedRun run = pagina_test::run_without_terminal(script());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_error.find("run.sh: there is no terminal to show the viewer on"), std::string::npos)
        << run.standard_error;
    EXPECT_FALSE(file_exists(project() + "/build"));
}

// The first run says what it does before building, shows the build's
// steps while it runs, and starts PAGINA1 in the reader's folder: a print
// to a plain file name writes there.
TEST_F(RunScript, FirstRunSpeaksShowsProgressAndRunsTheViewerWhereTheReaderIs) {
    TerminalSession session;
    ASSERT_TRUE(start(session, 80, 25));
    ASSERT_TRUE(session.wait_until([&] { return screen_shows(session, "Making the viewer of the run.sh test"); },
                                   build_timeout_ms))
        << session.output();
    EXPECT_TRUE(screen_shows(session, "run.sh: building the viewer, about half a minute the first time"));
    EXPECT_FALSE(file_exists(project() + "/build/PAGINA1"));
    let_the_build_go();
    ASSERT_TRUE(session.wait_for_text(24, "Row=0001", build_timeout_ms)) << session.output();
    EXPECT_NE(session.output().find("run.sh: built in build/: "), std::string::npos) << session.output();

    session.type("T");
    ASSERT_TRUE(session.wait_until([&] { return screen_shows(session, "LPT1"); }));
    session.type("saved.txt");
    session.press(VTERM_KEY_ENTER);
    ASSERT_TRUE(session.wait_until([&] { return file_exists(reader() + "/saved.txt"); }));
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_FALSE(read_bytes(reader() + "/saved.txt").empty());
    EXPECT_FALSE(file_exists(project() + "/saved.txt"));
    EXPECT_FALSE(file_exists(project() + "/build/saved.txt"));
}

// Run again with nothing to build, run.sh says nothing and starts the
// viewer; with an input changed, it says it brings the build up to date.
TEST_F(RunScript, LaterRunsSayNothingUnlessThereIsWorkToDo) {
    let_the_build_go();
    {
        TerminalSession first;
        ASSERT_TRUE(start(first, 80, 25));
        see_the_viewer_and_quit(first);
    }
    std::string said = scratch.file("said");
    {
        TerminalSession second;
        ASSERT_TRUE(start(second, 80, 25, said));
        see_the_viewer_and_quit(second);
        EXPECT_EQ(second.output().find("run.sh"), std::string::npos) << second.output();
        EXPECT_EQ(second.output().find("Making the viewer"), std::string::npos) << second.output();
    }
    std::vector<uint8_t> quiet = read_bytes(said);
    EXPECT_EQ(std::string(quiet.begin(), quiet.end()), "");

    // The input made newer than the viewer.
    utimbuf later{time(nullptr) + 10, time(nullptr) + 10};
    ASSERT_EQ(utime((project() + "/input").c_str(), &later), 0);
    TerminalSession third;
    ASSERT_TRUE(start(third, 80, 25, said));
    see_the_viewer_and_quit(third);
    std::vector<uint8_t> told = read_bytes(said);
    std::string text(told.begin(), told.end());
    EXPECT_NE(text.find("run.sh: bringing the build up to date"), std::string::npos) << text;
    EXPECT_EQ(text.find("building the viewer, about half a minute"), std::string::npos) << text;
}

// A failed build is shown whole, with what failed, and no viewer starts.
TEST_F(RunScript, AFailedBuildShowsItsOutput) {
    make_project("the step of the test failed");
    let_the_build_go();
    TerminalSession session;
    ASSERT_TRUE(start(session, 80, 25));
    EXPECT_EQ(session.wait_exit(build_timeout_ms), 1);
    std::string said = session.output();
    EXPECT_NE(said.find("the step of the test failed"), std::string::npos) << said;
    EXPECT_NE(said.find("run.sh: the build failed (exit status 2); its output is above and in " + project() +
                        "/build/run.sh.log"),
              std::string::npos)
        << said;
    EXPECT_FALSE(file_exists(project() + "/build/PAGINA1"));
}
}  // namespace
