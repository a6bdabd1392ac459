// pagina-build --watch, from outside: the builder runs in a pseudo-terminal
// read by a terminal emulator, the test saves the source as editors do (in
// place, or a new file renamed over the old one) and waits for the screen
// or the output to show the new build.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "run_command.h"
#include "support/terminal_harness.h"
#include "tools/viewer_output.h"

namespace {
// "Line 1" to "Line N", and the line `changed` with a word after it.
std::string numbered_lines(int count, int changed = 0, const std::string& word = "") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + (i == changed ? " " + word : "") + "\n";
    return text;
}

// A save as many editors make it: the new text in a file beside the old
// one, renamed over it.
void save_by_rename(const std::string& path, const std::string& text) {
    std::string fresh = path + ".new";
    write_whole_file(fresh, text);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
}

// The screen's text rows 1 to 23, as one string, for the messages.
std::string page(const pagina_test::TerminalSession& session) {
    std::string text;
    for (int row = 0; row < 25; ++row) text += session.row_text(row) + "\n";
    return text;
}

TEST(Watch, ShowsEachSaveAtTheLineOnTopAndKeepsTheLastGoodDocument) {
    TempDir dir;
    std::string source = dir.file("draft.txt");
    std::string banner = dir.file("banner.txt");
    write_whole_file(source, numbered_lines(100));
    write_whole_file(banner, "First banner\n");
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.arguments = {source, "--view", "--watch", "--banner-file", banner};
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    ASSERT_TRUE(session.wait_for_text(24, "Row=0001,Col=001")) << page(session);
    EXPECT_NE(session.row_text(0).find("First banner"), std::string::npos);
    session.press(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(session.wait_for_text(24, "Row=0023")) << page(session);

    // Written in place: the new text, at the same line.
    write_whole_file(source, numbered_lines(100, 30, "written in place"));
    ASSERT_TRUE(session.wait_for_text(8, "Line 30 written in place")) << page(session);
    EXPECT_EQ(session.row_text(1).substr(0, 8), "Line 23 ");
    EXPECT_NE(session.row_text(24).find("Row=0023"), std::string::npos);

    // Moved on, then saved as a new file renamed over the old one.
    session.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(session.wait_for_text(24, "Row=0024")) << page(session);
    save_by_rename(source, numbered_lines(100, 31, "renamed over"));
    ASSERT_TRUE(session.wait_for_text(8, "Line 31 renamed over")) << page(session);
    EXPECT_EQ(session.row_text(1).substr(0, 8), "Line 24 ");

    // The banner file is watched too.
    save_by_rename(banner, "Second banner\n");
    ASSERT_TRUE(session.wait_for_text(0, "Second banner")) << page(session);
    EXPECT_EQ(session.row_text(1).substr(0, 8), "Line 24 ");

    // A source that no longer builds: its message, FILE:LINE:COLUMN, over
    // the last good document, still at its line.
    write_whole_file(source, numbered_lines(40) + "a\rb\n");
    // (The message is printed on the shell's screen first, then the viewer
    // comes back with it as its banner.)
    ASSERT_TRUE(session.wait_until(
        [&] {
            return session.row_text(0).find("draft.txt:41:2: error: carriage return") != std::string::npos &&
                   session.row_text(24).find("Row=0024") != std::string::npos;
        }))
        << page(session);
    EXPECT_NE(session.row_text(8).find("Line 31 renamed over"), std::string::npos) << page(session);
    // The next good save shows again, a shorter document too.
    write_whole_file(source, numbered_lines(60, 25, "fixed"));
    ASSERT_TRUE(session.wait_for_text(2, "Line 25 fixed")) << page(session);
    EXPECT_NE(session.row_text(0).find("Second banner"), std::string::npos);

    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0) << page(session) << session.output().substr(session.output().size() > 3000 ? session.output().size() - 3000 : 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"banner.txt", "draft.txt"}));
}

// A source reached through a symbolic link in another folder: the file
// notifications of the link's folder say nothing of it, and the watch's
// own looks see the change.
TEST(Watch, SeesAChangeBehindASymbolicLink) {
    TempDir real;
    TempDir linked;
    write_whole_file(real.file("doc.txt"), "Before the change\n");
    ASSERT_EQ(symlink(real.file("doc.txt").c_str(), linked.file("doc.txt").c_str()), 0);
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.arguments = {linked.file("doc.txt"), "--view", "--watch"};
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    ASSERT_TRUE(session.wait_for_text(1, "Before the change")) << page(session);
    write_whole_file(real.file("doc.txt"), "After the change\n");
    EXPECT_TRUE(session.wait_for_text(1, "After the change")) << page(session);
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
}

// How many times `text` is in `haystack`.
size_t count_of(const std::string& haystack, const std::string& text) {
    size_t count = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) ++count;
    return count;
}

// With outputs, every save writes them again and says so in one line;
// a save that does not build leaves them as they were; Ctrl+C ends it
// between builds, leaving nothing half written.
TEST(Watch, WritesTheOutputsAgainAtEverySaveUntilCtrlC) {
    TempDir dir;
    std::string source = dir.file("notes.txt");
    write_whole_file(source, "First text\n");
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.arguments = {source, "-o", dir.file("notes"), "--image", dir.file("notes.img"), "--watch"};
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    const std::string wrote = "pagina-build: wrote " + dir.file("notes") + " and " + dir.file("notes.img") + ";";
    auto builds = [&] { return count_of(session.output(), wrote); };
    ASSERT_TRUE(session.wait_until([&] { return builds() == 1; })) << session.output();
    std::vector<uint8_t> first = read_bytes(dir.file("notes.img"));
    EXPECT_EQ(image_in_slot(read_bytes(dir.file("notes"))), first);

    save_by_rename(source, "Second text\n");
    ASSERT_TRUE(session.wait_until([&] { return builds() == 2; })) << session.output();
    std::vector<uint8_t> second = read_bytes(dir.file("notes.img"));
    EXPECT_NE(second, first);
    EXPECT_EQ(image_in_slot(read_bytes(dir.file("notes"))), second);

    write_whole_file(source, "a\rb\n");
    ASSERT_TRUE(session.wait_until([&] { return session.output().find("not built (1 error)") != std::string::npos; }))
        << session.output();
    EXPECT_NE(session.output().find("notes.txt:1:2: error: carriage return"), std::string::npos);
    EXPECT_EQ(read_bytes(dir.file("notes.img")), second);

    write_whole_file(source, "Third text\n");
    ASSERT_TRUE(session.wait_until([&] { return builds() == 3; })) << session.output();
    session.send("\x03");
    EXPECT_EQ(session.wait_exit(), 128 + SIGINT);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"notes", "notes.img", "notes.txt"}));
}

TEST(Watch, NeedsSomethingToShowOrWriteAndAFile) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), "Doc\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{dir.file("doc.txt"), "--watch"},
         "--watch shows or writes again at every save; give it --view, -o OUTPUT or --image FILE"},
        {{dir.file("doc.txt"), "--watch", "--check"},
         "--watch shows or writes again at every save; give it --view, -o OUTPUT or --image FILE"},
        {{"-", "--watch", "--view"}, "--watch watches a source file; standard input ('-') can't be watched"},
        {{dir.file("doc.txt"), "--watch", "-o", "-"},
         "--watch writes its outputs again at every save; write them to files, not to standard output"},
    };
    for (const Case& c : cases) {
        CommandResult run = run_builder(c.arguments);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "pagina-build: error: " + c.message + "\n");
    }
    // A source that does not build at the start shows nothing to watch.
    write_whole_file(dir.file("bad.txt"), "a\rb\n");
    CommandResult run = run_builder({dir.file("bad.txt"), "--view", "--watch"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, dir.file("bad.txt") +
                           ":1:2: error: carriage return without a line feed; a line ends with LF or CR LF\n");
}
}  // namespace

namespace {
// Told to end while a preview shows, the builder passes the signal on to
// its viewer and ends by it, as --view does.
TEST(Watch, AnEndingSignalEndsThePreview) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), "Watched\n");
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.arguments = {dir.file("doc.txt"), "--view", "--watch"};
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    ASSERT_TRUE(session.wait_for_text(1, "Watched"));
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), 128 + SIGTERM);
}
}  // namespace

namespace {
// A save that cuts the document short of the line on top starts the new
// viewer at its last line, as N with that number would.
TEST(Watch, AShorterDocumentStartsAtItsLastLine) {
    TempDir dir;
    write_whole_file(dir.file("doc.txt"), numbered_lines(100));
    pagina_test::TerminalSession session;
    pagina_test::SessionOptions options;
    options.arguments = {dir.file("doc.txt"), "--view", "--watch"};
    ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
    ASSERT_TRUE(session.wait_for_text(24, "Row=0001"));
    session.press(VTERM_KEY_END);
    ASSERT_TRUE(session.wait_for_text(24, "Row=0078")) << page(session);
    write_whole_file(dir.file("doc.txt"), numbered_lines(40, 40, "the new end"));
    ASSERT_TRUE(session.wait_for_text(1, "Line 40 the new end")) << page(session);
    EXPECT_NE(session.row_text(24).find("Row=0040"), std::string::npos);
    session.press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(session.wait_exit(), 0);
}

// The terminal viewer's own side of the link: PAGINA_PREVIEW_LINE starts
// it at that line, as N would put it there, five digits too; a value that
// names no line starts it at the first line, as without it.
TEST(PreviewLink, TheViewerStartsAtTheLineItIsGiven) {
    TempDir dir;
    std::string short_lines;
    for (int i = 1; i <= 12000; ++i) short_lines += i == 11500 ? "z\n" : "x\n";
    write_whole_file(dir.file("doc.txt"), short_lines);
    ASSERT_EQ(run_builder({dir.file("doc.txt"), "-o", dir.file("doc")}).exit_status, 0);
    struct Case {
        std::string value;
        std::string row;
    };
    // The status row shows a line's last four digits: line 11500 is the
    // one line "z".
    const std::vector<Case> cases = {{"57", "Row=0057"},    {"1", "Row=0001"},     {"9999", "Row=9999"},
                                     {"11500", "Row=1500"}, {"12002", "Row=0001"}, {"70000", "Row=0001"},
                                     {"0", "Row=0001"},     {"-5", "Row=0001"},    {"12x", "Row=0001"},
                                     {"", "Row=0001"}};
    for (const Case& c : cases) {
        pagina_test::TerminalSession session;
        pagina_test::SessionOptions options;
        options.environment = {"PAGINA_PREVIEW_LINE=" + c.value};
        ASSERT_TRUE(session.start(dir.file("doc"), options));
        EXPECT_TRUE(session.wait_for_text(24, c.row)) << c.value << ": " << session.row_text(24);
        EXPECT_TRUE(session.wait_quiet());
        EXPECT_NE(session.row_text(24).find(c.row), std::string::npos) << c.value;
        EXPECT_EQ(session.row_text(1).substr(0, 1), c.value == "11500" ? "z" : "x") << c.value;
        session.press(VTERM_KEY_ESCAPE);
        EXPECT_EQ(session.wait_exit(), 0) << c.value;
    }
}
}  // namespace

namespace {
// Every kind of viewer -o makes is made again at every save.
TEST(Watch, EveryKindOfOutputIsMadeAgain) {
    std::vector<std::string> outputs{"notes"};
#ifdef PAGINA_DOS_VIEWERS
    outputs.push_back("NOTES.COM");
#endif
#ifdef PAGINA_WEB_VIEWERS
    outputs.push_back("notes.html");
#endif
#ifdef PAGINA_WINDOWS_VIEWERS
    outputs.push_back("NOTES.EXE");
#endif
    for (const std::string& output : outputs) {
        TempDir dir;
        write_whole_file(dir.file("notes.txt"), "Before\n");
        pagina_test::TerminalSession session;
        pagina_test::SessionOptions options;
        options.arguments = {dir.file("notes.txt"), "-o", dir.file(output), "--watch"};
        ASSERT_TRUE(session.start(PAGINA_BUILD_EXECUTABLE, options));
        const std::string wrote = "pagina-build: wrote " + dir.file(output) + ";";
        ASSERT_TRUE(session.wait_until([&] { return count_of(session.output(), wrote) == 1; })) << session.output();
        std::vector<uint8_t> before = read_bytes(dir.file(output));
        save_by_rename(dir.file("notes.txt"), "After, and longer\n");
        ASSERT_TRUE(session.wait_until([&] { return count_of(session.output(), wrote) == 2; }))
            << output << ": " << session.output();
        // The same as a plain build of the new text.
        ASSERT_EQ(run_builder({dir.file("notes.txt"), "-o", dir.file("plain-" + output)}).exit_status, 0);
        EXPECT_NE(read_bytes(dir.file(output)), before) << output;
        EXPECT_EQ(read_bytes(dir.file(output)), read_bytes(dir.file("plain-" + output))) << output;
        session.send("\x03");
        EXPECT_EQ(session.wait_exit(), 128 + SIGINT) << output;
    }
}
}  // namespace
