// The Windows viewer's console under Wine: what it puts back on the ways
// out that Wine can show, Ctrl+C as a key, the window size, print's
// failures and print with standard output redirected, and the shipped
// .EXE files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/cp437.h"
#include "dos_program.h"
#include "fault_sandbox.h"
#include "support/fixture_viewer.h"
#include "model_run.h"
#include "support/test_document.h"
#include "tools/viewer_output.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using namespace pagina_test;

namespace {
std::string numbered(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + " ~1Fin blue~07 and grey\n";
    return text;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class WindowsConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        if (!wine_available()) GTEST_SKIP() << "Wine or the tests' Wine prefix is missing";
        folder = make_temporary_directory();
        image = make_image(numbered(60));
        viewer = (folder / "VIEWER.EXE").string();
        write_bytes(viewer, make_windows_viewer(image, banner));
        options.working_directory = folder.string();
    }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }

    // Starts the viewer on a console whose state the probe takes before
    // and after; the report lands in the folder.
    bool start_with_probe() {
        SessionOptions probe = options;
        probe.arguments = {viewer, (folder / "report.txt").string()};
        return start_under_wine(term, PAGINA_CONSOLE_PROBE, probe);
    }
    // Each "name=before/after" pair of the report, checked to be equal;
    // gives the exit code the probe saw.
    std::string expect_state_put_back() {
        std::string report = read_text(folder / "report.txt");
        EXPECT_FALSE(report.empty()) << "the probe wrote no report";
        std::istringstream words(report);
        std::string word, exit_code;
        while (words >> word) {
            size_t equals = word.find('=');
            size_t slash = word.find('/');
            if (word.rfind("exit=", 0) == 0) exit_code = word.substr(5);
            if (equals == std::string::npos || slash == std::string::npos) continue;
            EXPECT_EQ(word.substr(equals + 1, slash - equals - 1), word.substr(slash + 1))
                << word.substr(0, equals) << " was not put back (" << report << ")";
        }
        return exit_code;
    }

    const std::string banner = "Console test";
    fs::path folder;
    std::vector<uint8_t> image;
    std::string viewer;
    SessionOptions options;
    TerminalSession term;
};

TEST_F(WindowsConsoleTest, EscPutsTheConsoleBackAndLeavesTheScreenAsTheModelHasIt) {
    const std::vector<Key> keys = {keys::page_down, keys::down, keys::esc};
    const DosRun model = run_in_model(image, keys, banner);
    ASSERT_TRUE(start_with_probe());
    ASSERT_EQ(type_keys_against(term, model.frames, keys), "");
    ASSERT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    EXPECT_EQ(expect_state_put_back(), "0");
    // No second screen buffer: the page stays, the status row is blank.
    std::string difference;
    EXPECT_TRUE(wait_for_screen(term, model.final_screen, difference, key_frame_ms)) << difference;
}

TEST_F(WindowsConsoleTest, ACrashPutsTheConsoleBack) {
    // The viewer's console layer in a program that crashes after taking
    // the console. The unhandled exception filter puts it back; under Wine
    // the console control handler is called as well, and either alone
    // does it.
    viewer = PAGINA_CRASHING_VIEWER;
    ASSERT_TRUE(start_with_probe());
    ASSERT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    EXPECT_EQ(expect_state_put_back(), "C0000005");  // an access violation
}

TEST_F(WindowsConsoleTest, AKilledViewerLeavesTheTerminalAsItWas) {
    // A killed process runs no handler at all; Wine's console host puts
    // the terminal's own settings back when its last program is gone.
    const DosRun model = run_in_model(image, {}, banner);
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    std::string difference;
    ASSERT_TRUE(wait_for_screen(term, model.frames[0], difference, first_frame_ms)) << difference;
    // Killed only once the console host has changed the terminal's settings.
    ASSERT_TRUE(wait_for_console_host(term)) << term.stty_settings();
    kill(term.pid(), SIGKILL);
    ASSERT_TRUE(term.wait_exit(key_frame_ms).has_value());
    // The console host ends just after its program.
    term.wait_until([&] { return term.stty_settings() == term.initial_stty_settings(); }, key_frame_ms);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// Under Wine the console reads the terminal only when it is standard
// input: with standard input redirected the viewer could never get a key,
// so it says why and ends, drawing nothing, the terminal as it was.
TEST_F(WindowsConsoleTest, StandardInputRedirectedUnderWineIsRefusedWithAMessage) {
    for (const char* input : {"/dev/null", "report.txt"}) {
        SCOPED_TRACE(input);
        write_bytes((folder / "report.txt").string(), {'x', '\r', '\n'});
        TerminalSession session;
        SessionOptions redirected = options;
        redirected.arguments = {"-c", "exec \"$0\" \"$1\" <\"$2\"", PAGINA_WINE, viewer, input};
        redirected.environment = wine_environment();
        ASSERT_TRUE(session.start("/bin/sh", redirected));
        EXPECT_EQ(session.wait_exit(first_frame_ms), std::optional<int>(1));
        const std::string expected = "run it without redirecting standard input";
        std::string shown;
        session.wait_until(
            [&] {
                shown.clear();
                for (int row = 0; row < options.rows; ++row) shown += session.row_text(row);
                return shown.find(expected) != std::string::npos;
            },
            key_frame_ms);
        EXPECT_NE(shown.find(expected), std::string::npos) << shown;
        EXPECT_EQ(shown.find(banner), std::string::npos) << "the screen was drawn";
        session.wait_until([&] { return session.stty_settings() == session.initial_stty_settings(); },
                           key_frame_ms);
        EXPECT_EQ(session.stty_settings(), session.initial_stty_settings());
    }
}

TEST_F(WindowsConsoleTest, CtrlCIsAKey) {
    // Processed input is off: Ctrl+C reaches the viewer as a key (find
    // next) and does not end it.
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "row " + std::to_string(i) + (i % 20 == 0 ? " mark\n" : "\n");
    image = make_image(text);
    write_bytes(viewer, make_windows_viewer(image, banner));
    Script script;
    script << keys::typed('f') << "mark" << keys::enter << Key{0x2E, 0x03} << Key{0x2E, 0x03};
    const DosRun model = run_in_model(image, script, banner);
    ASSERT_NE(model.frames[5].row_text(1), model.frames[6].row_text(1)) << "Ctrl+C moved nothing in the model";
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    std::vector<Key> keys = script.keys;
    // Typed on the terminal, Ctrl+C is byte 03h.
    ASSERT_EQ(type_keys_against(term, model.frames, keys), "");
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
}

struct Size {
    int rows, columns;
};

class WindowSizeTest : public WindowsConsoleTest, public testing::WithParamInterface<Size> {};

TEST_P(WindowSizeTest, AWindowSmallerThanTheScreenIsRefused) {
    options.rows = GetParam().rows;
    options.columns = GetParam().columns;
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(1));
    std::string expected = "the console window is " + std::to_string(options.columns) + "x" +
                           std::to_string(options.rows) + " cells; the viewer needs at least 80x24";
    // The message as the terminal shows it, its lines joined; the console
    // host may still be drawing it when its program has ended.
    std::string joined;
    auto shows_message = [&] {
        std::string shown;
        for (int row = 0; row < options.rows; ++row) shown += term.row_text(row);
        joined.clear();
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == ' ' && (joined.empty() || joined.back() == ' ')) continue;
            joined += shown[i];
        }
        return joined.find(expected) != std::string::npos;
    };
    term.wait_until(shows_message, key_frame_ms);
    EXPECT_NE(joined.find(expected), std::string::npos) << "the terminal shows: " << joined;
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeTest, testing::Values(Size{23, 80}, Size{25, 79}, Size{10, 40}),
                         [](const testing::TestParamInfo<Size>& p) {
                             return std::to_string(p.param.columns) + "x" + std::to_string(p.param.rows);
                         });

// A window of 24 rows shows screen rows 1-24, the banner left out, as the
// terminal build does on a terminal of 24 rows: every frame, the find
// prompt on the status row and the cursor in its field among them.
TEST_F(WindowsConsoleTest, AWindowOf24RowsShowsAllButTheBanner) {
    options.rows = 24;
    Script script;
    script << keys::page_down << keys::down << keys::typed('f') << "blue" << keys::enter << keys::up << keys::end;
    const DosRun model = run_in_model(image, script, banner);
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    ASSERT_EQ(type_keys_against(term, model.frames, script.keys, 1), "");
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    EXPECT_EQ(term.row_text(0).find(banner), std::string::npos) << "the banner is shown";
}

TEST_F(WindowsConsoleTest, ALargerWindowShowsTheScreenTopLeft) {
    options.rows = 40;
    options.columns = 120;
    const std::vector<Key> keys = {keys::end, keys::up};
    const DosRun model = run_in_model(image, keys, banner);
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    ASSERT_EQ(type_keys_against(term, model.frames, keys), "");
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
}

// The cells the console probe read from the console buffer against the
// screen, every character and attribute byte; "" or the first difference.
std::string console_cells_difference(const fs::path& cells, const Snapshot& screen) {
    std::istringstream rows(read_text(cells));
    std::string line;
    for (int row = 0; row < screen_rows; ++row) {
        if (!std::getline(rows, line) || line.size() != 6u * screen_columns) {
            return "row " + std::to_string(row) + " of the console's cells is missing";
        }
        for (int column = 0; column < screen_columns; ++column) {
            const unsigned long character = std::stoul(line.substr(6u * column, 4), nullptr, 16);
            const unsigned long attr = std::stoul(line.substr(6u * column + 4, 2), nullptr, 16);
            const uint8_t byte = screen.byte(row, column);
            const unsigned long expected = byte == 0 ? ' ' : cp437_to_unicode(byte);
            if (character != expected || attr != screen.attr(row, column)) {
                char text[160];
                std::snprintf(text, sizeof text, "cell (%d,%d): screen U+%04lX attr %02X; console U+%04lX attr %02lX",
                              row, column, expected, screen.attr(row, column), character, attr);
                return text;
            }
        }
    }
    return "";
}

// Text printed to CON reaches the console behind the screen model's back
// (it scrolls the buffer under the view); the view drawn again after it is
// whole in every cell, the banner row and the status row's first cell
// among them, as the console buffer itself holds them.
TEST_F(WindowsConsoleTest, PrintToConShowsTheWholeViewAgain) {
    Script script;
    script << keys::down << keys::typed('t') << "CON" << keys::enter;
    const DosRun model = run_in_model(image, script, banner);
    ASSERT_EQ(model.frames.size(), script.keys.size() + 1);
    const fs::path cells = folder / "cells.txt";
    SessionOptions probe = options;
    probe.arguments = {viewer, (folder / "report.txt").string(), cells.string()};
    ASSERT_TRUE(start_under_wine(term, PAGINA_CONSOLE_PROBE, probe));
    const std::vector<Snapshot> up_to_print(model.frames.begin(), model.frames.end() - 1);
    ASSERT_EQ(type_keys_against(term, up_to_print, script.keys), "");
    std::string difference;
    EXPECT_TRUE(wait_for_screen(term, model.frames.back(), difference, key_frame_ms)) << difference;
    write_bytes(cells.string() + ".request", {});
    ASSERT_TRUE(term.wait_until([&] { return !fs::exists(cells.string() + ".request") && fs::exists(cells); },
                                key_frame_ms))
        << "the probe wrote no cells";
    EXPECT_EQ(console_cells_difference(cells, model.frames.back()), "");
    term.send(wine_key_bytes(keys::esc));
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    EXPECT_EQ(expect_state_put_back(), "0");
}

// Print to a name that can't be made: nothing is written anywhere, and
// the view comes back as it was, as the model shows it.
void print_fails(WindowsConsoleTest& test, TerminalSession& term, const std::vector<uint8_t>& image,
                 const std::string& viewer, const SessionOptions& options, const std::string& name,
                 const std::string& banner) {
    Script script;
    script << keys::down << keys::typed('t') << name << keys::enter << keys::down;
    // The model prints in a fresh folder of its own; whether a file was
    // made or not, print ends by drawing the whole view again.
    const DosRun model = run_in_model(image, script, banner);
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    ASSERT_EQ(type_keys_against(term, model.frames, script.keys), "");
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    (void)test;
}

TEST_F(WindowsConsoleTest, PrintToAMissingFolderWritesNothing) {
    print_fails(*this, term, image, viewer, options, "NOWHERE\\OUT.TXT", banner);
    EXPECT_FALSE(fs::exists(folder / "NOWHERE"));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "only the viewer should be there";
}

TEST_F(WindowsConsoleTest, PrintToAFileThatCannotBeWrittenKeepsIt) {
    // Read-only for everyone, root too (the tests may run as root, and
    // Wine lets root write a file whose mode is read-only).
    const fs::path kept = folder / "KEPT.TXT";
    write_bytes(kept.string(), std::vector<uint8_t>(500, 'x'));
    chmod(kept.c_str(), 0444);
    if (!set_immutable(kept.string(), true)) GTEST_SKIP() << "this filesystem has no immutable files";
    print_fails(*this, term, image, viewer, options, "KEPT.TXT", banner);
    set_immutable(kept.string(), false);
    EXPECT_EQ(read_text(kept), std::string(500, 'x'));
}

// Types T, the name and Enter, and waits for the view to come back; then
// Esc. "" or what went wrong.
std::string print_under_wine(const std::vector<uint8_t>& image, const std::string& viewer,
                             const SessionOptions& options, const std::string& name, const std::string& banner) {
    const DosRun model = run_in_model(image, {}, banner);
    TerminalSession session;
    if (!start_under_wine(session, viewer, options)) return "the viewer did not start";
    std::string difference;
    if (!wait_for_screen(session, model.frames[0], difference, first_frame_ms)) return "first frame: " + difference;
    if (!wait_for_console_host(session)) return "the console host did not take the terminal";
    session.send(wine_key_bytes(keys::typed('t')));
    if (!session.wait_for_text(5, "ENTER:", key_frame_ms)) return "no prompt: " + session.row_text(5);
    Script script;
    script << name << keys::enter;
    for (const Key& key : script.keys) session.send(wine_key_bytes(key));
    if (!wait_for_screen(session, model.frames[0], difference, key_frame_ms)) return "after print: " + difference;
    session.send(wine_key_bytes(keys::esc));
    if (session.wait_exit(key_frame_ms) != std::optional<int>(0)) return "did not end with status 0";
    return "";
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An existing file is replaced whole, with no copy left beside it; on a
// full disk it keeps its contents and no new file is made.
TEST_F(WindowsConsoleTest, PrintReplacesAFileOnlyWhenTheWholeTextIsWritten) {
    const size_t length = static_cast<size_t>(image[0] | image[1] << 8);
    const std::string text(image.begin() + 6, image.begin() + 6 + static_cast<long>(length));
    write_bytes((folder / "OUT.TXT").string(), std::vector<uint8_t>(900, 'o'));
    ASSERT_EQ(print_under_wine(image, viewer, options, "OUT.TXT", banner), "");
    EXPECT_EQ(read_text(folder / "OUT.TXT"), text);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"OUT.TXT", "VIEWER.EXE"}));

    // A small filesystem, mounted where Wine's processes all see it.
    const fs::path small = folder / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=20k,mode=0755") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs: " << strerror(errno);
    }
    const std::string old_contents(900, 'k');
    write_bytes((small / "KEEP.TXT").string(), std::vector<uint8_t>(old_contents.begin(), old_contents.end()));
    fill_filesystem((small / "FILLER").string());
    const std::string filler = read_text(small / "FILLER");
    SessionOptions in_small = options;
    in_small.working_directory = small.string();
    const std::string kept = print_under_wine(image, viewer, in_small, "KEEP.TXT", banner);
    const std::string made = print_under_wine(image, viewer, in_small, "NEW.TXT", banner);
    const std::string kept_contents = read_text(small / "KEEP.TXT");
    const std::vector<std::string> names = names_in(small);
    const std::string new_contents = fs::exists(small / "NEW.TXT") ? read_text(small / "NEW.TXT") : "";
    umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(new_contents.size(), 0u);
    EXPECT_EQ(kept, "");
    EXPECT_EQ(made, "");
    EXPECT_EQ(kept_contents, old_contents);
    EXPECT_EQ(names, (std::vector<std::string>{"FILLER", "KEEP.TXT"}));
    EXPECT_GT(filler.size(), 0u);
}

// Where no copy can take the file's place (a folder that takes no new
// files, here one made immutable, which stops root too), the text goes
// into the file itself only once room for all of it is reserved: on a
// full disk the file keeps its contents, with room it holds the whole
// text; the same where the replacement is refused (a file mounted over
// another). A read-only file is not printed over. Nothing else is left in
// the folder either way.
struct InPlaceCase {
    const char* name;
    bool folder_takes_no_new_files;
    bool full_disk;
    mode_t file_mode;  // a mode without write bits is Wine's read-only attribute
    bool whole_text;   // else the file as it was
    bool mounted_over = false;  // KEEP.TXT is a file mounted over another: no rename onto it
};

class PrintWithoutACopyTest : public WindowsConsoleTest, public testing::WithParamInterface<InPlaceCase> {};

TEST_P(PrintWithoutACopyTest, LeavesTheWholeTextOrTheFileAsItWas) {
    const InPlaceCase c = GetParam();
    // A text larger than the block the old file takes, so that it needs
    // room the full disk does not have.
    image = make_image(numbered(400));
    write_bytes(viewer, make_windows_viewer(image, banner));
    const size_t length = static_cast<size_t>(image[0] | image[1] << 8);
    const std::string text(image.begin() + 6, image.begin() + 6 + static_cast<long>(length));
    const fs::path small = folder / "small";
    fs::create_directory(small);
    const std::string size = c.full_disk ? "size=20k,mode=0755" : "size=1m,mode=0755";
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs: " << strerror(errno);
    }
    const fs::path inner = small / "D";
    fs::create_directory(inner);
    const std::string old_contents(900, 'k');
    write_bytes((inner / "KEEP.TXT").string(), std::vector<uint8_t>(old_contents.begin(), old_contents.end()));
    chmod((inner / "KEEP.TXT").c_str(), c.file_mode);
    const fs::path source = small / "SOURCE.TXT";
    if (c.mounted_over) {
        write_bytes(source.string(), std::vector<uint8_t>(old_contents.begin(), old_contents.end()));
        if (mount(source.c_str(), (inner / "KEEP.TXT").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            umount2(small.c_str(), MNT_DETACH);
            GTEST_SKIP() << "cannot mount a file over another: " << strerror(errno);
        }
    }
    if (c.full_disk) fill_filesystem((small / "FILLER").string());
    const bool sealed = c.folder_takes_no_new_files && set_immutable(inner.string(), true);
    SessionOptions in_inner = options;
    in_inner.working_directory = inner.string();
    const std::string printed =
        c.folder_takes_no_new_files && !sealed ? "" : print_under_wine(image, viewer, in_inner, "KEEP.TXT", banner);
    if (sealed) set_immutable(inner.string(), false);
    const std::string contents = read_text(inner / "KEEP.TXT");
    const std::vector<std::string> names = names_in(inner);
    if (c.mounted_over) umount2((inner / "KEEP.TXT").c_str(), MNT_DETACH);
    umount2(small.c_str(), MNT_DETACH);
    if (c.folder_takes_no_new_files && !sealed) GTEST_SKIP() << "this filesystem cannot make a folder immutable";
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(contents == (c.whole_text ? text : old_contents))
        << "KEEP.TXT holds " << contents.size() << " bytes, not the "
        << (c.whole_text ? text.size() : old_contents.size()) << (c.whole_text ? " of the text" : " it held");
    EXPECT_EQ(names, (std::vector<std::string>{"KEEP.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintWithoutACopyTest,
    testing::Values(InPlaceCase{"FolderTakingNoNewFilesOnAFullDisk", true, true, 0644, false},
                    InPlaceCase{"FolderTakingNoNewFilesWithRoom", true, false, 0644, true},
                    InPlaceCase{"ReadOnlyFile", false, false, 0444, false},
                    InPlaceCase{"AFileMountedOverAnother", false, false, 0644, true, true}),
    [](const testing::TestParamInfo<InPlaceCase>& p) { return std::string(p.param.name); });

TEST_F(WindowsConsoleTest, BitSevenIsABrightBackground) {
    // The console has no blink: attributes 80h-FFh show their background
    // colour bright, as a PC with blink turned off shows them.
    image = make_image("~CEyellow on bright red~07\n~9Fwhite on bright blue~07\n~F0black on white~07\n");
    write_bytes(viewer, make_windows_viewer(image, banner));
    const DosRun model = run_in_model(image, {}, banner);
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    ASSERT_EQ(type_keys_against(term, model.frames, {}), "");
    const VirtualTerminal& vt = term.screen();
    EXPECT_EQ(vt.background(1, 0), 9);   // bright red
    EXPECT_EQ(vt.foreground(1, 0), 11);  // yellow
    EXPECT_EQ(vt.background(2, 0), 12);  // bright blue
    EXPECT_EQ(vt.background(3, 0), 15);  // bright white
    EXPECT_FALSE(vt.blink(1, 0));
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
}

TEST_F(WindowsConsoleTest, PrintToLptAndPrnReachesTheDevicesOfThoseNames) {
    // The tests' prefix maps the devices LPT1, LPT2 and PRN to files: what
    // the viewer writes to the device lands there, and no file of that
    // name is made beside the viewer.
    const size_t length = static_cast<size_t>(image[0] | image[1] << 8);
    const std::string text(image.begin() + 6, image.begin() + 6 + static_cast<long>(length));
    const struct {
        const char* typed;
        const char* device;
    } names[] = {{"LPT1", "lpt1"}, {"lpt2:", "lpt2"}, {"PRN", "prn"}, {"Lpt1:", "lpt1"}};
    for (const auto& name : names) {
        const fs::path device = fs::path(PAGINA_WINE_PRINTERS) / name.device;
        ASSERT_TRUE(fs::exists(device)) << device;
        fs::resize_file(device, 0);
        Script script;
        script << name.typed << keys::enter;
        const DosRun model = run_in_model(image, {}, banner);
        TerminalSession session;
        ASSERT_TRUE(start_under_wine(session, viewer, options));
        std::string difference;
        ASSERT_TRUE(wait_for_screen(session, model.frames[0], difference, first_frame_ms)) << difference;
        ASSERT_TRUE(wait_for_console_host(session)) << session.stty_settings();
        session.send(wine_key_bytes(keys::typed('t')));
        ASSERT_TRUE(session.wait_for_text(5, "ENTER:", key_frame_ms)) << session.row_text(5);
        for (const Key& key : script.keys) session.send(wine_key_bytes(key));
        // The view comes back once the text is written.
        ASSERT_TRUE(wait_for_screen(session, model.frames[0], difference, key_frame_ms)) << name.typed << ": " << difference;
        session.send(wine_key_bytes(keys::esc));
        EXPECT_EQ(session.wait_exit(key_frame_ms), std::optional<int>(0));
        EXPECT_EQ(read_text(device), text) << name.typed;
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename(), "VIEWER.EXE") << name.typed << " made a file";
        }
    }
}

TEST_F(WindowsConsoleTest, ThePromptGoesToARedirectedStandardOutput) {
    options.stdout_path = (folder / "stdout.txt").string();
    Script script;
    script << keys::typed('t') << "OUT.TXT" << keys::enter;
    // The model's screen with the prompt sent elsewhere: the name is typed
    // on row 2 with nothing before it.
    ViewerRun run;
    {
        // The model prints in a folder of its own, not the tests' one.
        TempDir model_folder;
        ScopedCwd in_model_folder(model_folder.path());
        run = run_viewer_with(image, script, banner);
    }
    ASSERT_TRUE(start_under_wine(term, viewer, options));
    std::vector<Snapshot> frames = run.frames;
    ASSERT_EQ(type_keys_against(term, frames, script.keys), "");
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
    EXPECT_EQ(read_text(folder / "stdout.txt"),
              std::string(53, ' ') + "\r\n  If you want to print the file enter LPT1 or LPT2\r\n\n  ENTER: ");
    const size_t length = static_cast<size_t>(image[0] | image[1] << 8);
    EXPECT_EQ(read_text(folder / "OUT.TXT"), std::string(image.begin() + 6, image.begin() + 6 + static_cast<long>(length)));
}

class ShippedWindowsViewerTest : public testing::TestWithParam<const char*> {};

TEST_P(ShippedWindowsViewerTest, ShowsWhatTheModelShowsForItsImage) {
    if (!wine_available()) GTEST_SKIP() << "Wine or the tests' Wine prefix is missing";
    const std::string path = windows_deliverables_dir() + "/" + GetParam();
    const std::vector<uint8_t> program = read_bytes(path);
    ASSERT_FALSE(program.empty()) << path;
    const std::vector<uint8_t> image = image_in_slot(program);
    const std::vector<uint8_t> banner_bytes = banner_in_slot(program);
    ASSERT_EQ(banner_bytes.size(), 80u);
    uint8_t banner[80];
    std::copy(banner_bytes.begin(), banner_bytes.end(), banner);
    const std::vector<Key> keys = {keys::page_down, keys::end, keys::f(1), keys::home, keys::right};
    ViewerRun run = run_viewer_with(image, keys, banner, StartScreen::blank);
    TerminalSession term;
    ASSERT_TRUE(start_under_wine(term, path));
    ASSERT_EQ(type_keys_against(term, run.frames, keys), "");
    EXPECT_EQ(term.wait_exit(key_frame_ms), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ShippedWindowsViewerTest,
                         testing::Values("PAGINA1.EXE", "PAGINA2.EXE", "PAGINA3.EXE"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param).substr(0, 7);
                         });
}  // namespace
