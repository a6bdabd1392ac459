// The prompted commands and the anchor jump end to end: a viewer made with
// the image builder from a small source text runs in a pseudo-terminal read
// by an in-memory terminal emulator; keys are sent as a terminal sends them
// and the test reads the cells, colours and cursor the terminal shows.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixture_viewer.h"
#include "support/screen_difference.h"
#include "support/posix_fixtures.h"
#include "support/scripted_console.h"
#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {
const std::string banner_text = "Command flows fixture";

// The source text: LF line ends, which the builder turns into CR LF. A base
// colour, a colour code, escaped tildes, anchors named 1 (twice) and 0, and
// a word to find in two lines.
std::string source_text() {
    std::string text = "~1FCommand flows: a fixture for the prompted commands\n";
    for (int i = 2; i <= 60; ++i) {
        std::string line = "Line " + std::to_string(i) + ":";
        if (i == 12) line += " the first needle in the text";
        if (i == 20) line += " anchor one here ~#1starts the chapter";
        if (i == 33) line += " ~#0the anchor of F10";
        if (i == 45) line += " a second NEEDLE, upper case";
        if (i == 50) line += " ~#1second anchor named one";
        if (i == 7) line += " an escaped ~~ tilde and ~4Ered~1F back";
        text += line + "\n";
    }
    return text;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string E = "\x1b";

VTermKey function_key(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}

class CommandFlow : public ::testing::Test {
protected:
    TempDir dir;
    std::string viewer;
    std::string image_file;

    void SetUp() override {
        std::string builder = image_builder_path();
        ASSERT_FALSE(builder.empty()) << "the image builder is not built";
        std::string source = dir.file("flows.txt");
        write_whole_file(source, source_text());
        viewer = dir.file("FLOWS");
        image_file = dir.file("flows.img");
        std::string quoted = "'" + builder + "' '" + source + "'";
        ASSERT_EQ(system((quoted + " -o '" + viewer + "' --banner '" + banner_text + "'").c_str()), 0);
        ASSERT_EQ(system((quoted + " --image '" + image_file + "'").c_str()), 0);
    }

    SessionOptions in_scratch_directory() const {
        SessionOptions options;
        options.working_directory = dir.path();
        return options;
    }

    // The document text as the image holds it.
    std::string image_text() const {
        std::string image = read_file(image_file);
        size_t length = static_cast<unsigned char>(image[0]) |
                        (static_cast<size_t>(static_cast<unsigned char>(image[1])) << 8);
        return image.substr(6, length);
    }

    static void start(TerminalSession& term, const std::string& path, const SessionOptions& options) {
        ASSERT_TRUE(term.start(path, options));
        ASSERT_TRUE(term.wait_for_text(24, "Row=0001,Col=001"));
        ASSERT_TRUE(term.wait_quiet(50));
    }

    static void quit(TerminalSession& term) {
        term.send(E);
        EXPECT_EQ(term.wait_exit(), 0);
    }

    // The cells of a row from a column, as UTF-8.
    static std::string cells(const TerminalSession& term, int row, int column, int count) {
        std::string out;
        for (int c = column; c < column + count; ++c) out += utf8(term.screen().glyph(row, c));
        return out;
    }

    // The prompt field's 0x70, black on light grey; a blank cell shows
    // only its background.
    static bool field_colours(const TerminalSession& term, int row, int column) {
        bool blank = term.screen().glyph(row, column) == ' ';
        return term.screen().background(row, column) == ansi_index(7) &&
               (blank || term.screen().foreground(row, column) == ansi_index(0));
    }

    // The Row and Col figures of the status row.
    static std::string position(const TerminalSession& term) { return cells(term, 24, 63, 16); }
};

TEST_F(CommandFlow, GoToLine) {
    TerminalSession term;
    start(term, viewer, in_scratch_directory());
    term.type("n");
    ASSERT_TRUE(term.wait_for_text(24, "Enter line number:"));
    ASSERT_TRUE(term.wait_quiet(50));
    EXPECT_EQ(term.screen().cursor_row(), 24);
    EXPECT_EQ(term.screen().cursor_column(), 19);
    for (int c = 19; c <= 22; ++c) EXPECT_TRUE(field_colours(term, 24, c)) << c;
    EXPECT_EQ(term.screen().background(24, 23), ansi_index(0));  // the status row's 0x0F
    term.type("45");
    ASSERT_TRUE(term.wait_until([&] { return cells(term, 24, 19, 2) == "45"; }));
    EXPECT_EQ(term.screen().cursor_column(), 21);
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0045,Col=001"));
    EXPECT_EQ(term.row_text(1).substr(0, 36), "Line 45: a second NEEDLE, upper case");
    EXPECT_EQ(term.row_text(16).substr(0, 9), "Line 60: ");
    EXPECT_EQ(term.row_text(17), std::string(80, ' '));
    // The page after the jump carries the running colour: 0x1F, blue.
    EXPECT_EQ(term.screen().background(20, 10), ansi_index(1));
    EXPECT_EQ(term.screen().cursor_row(), 24);
    EXPECT_EQ(term.screen().cursor_column(), 79);

    // The field remembers 45; a typed 1 overwrites its first digit.
    term.type("n");
    ASSERT_TRUE(term.wait_until([&] { return cells(term, 24, 19, 2) == "45"; }));
    term.type("1");
    ASSERT_TRUE(term.wait_until([&] { return cells(term, 24, 19, 2) == "15"; }));
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0015,Col=001"));
    EXPECT_EQ(term.row_text(1).substr(0, 9), "Line 15: ");

    // A number that is no line: the view stays.
    term.type("n");
    ASSERT_TRUE(term.wait_for_text(24, "Enter line number:"));
    term.type("x1\r");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0015,Col=001"));
    ASSERT_TRUE(term.wait_quiet(50));
    EXPECT_EQ(term.row_text(24).substr(0, 9), "Esc=Quit,");
    quit(term);
}

TEST_F(CommandFlow, FindThenFindNext) {
    TerminalSession term;
    start(term, viewer, in_scratch_directory());
    term.type("f");
    ASSERT_TRUE(term.wait_for_text(24, "Enter string:"));
    ASSERT_TRUE(term.wait_quiet(50));
    EXPECT_EQ(term.screen().cursor_column(), 15);
    EXPECT_TRUE(field_colours(term, 24, 15));
    EXPECT_TRUE(field_colours(term, 24, 77));
    EXPECT_FALSE(field_colours(term, 24, 78));
    term.type("needle");
    ASSERT_TRUE(term.wait_until([&] { return cells(term, 24, 15, 6) == "needle"; }));
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0012,Col=001"));
    EXPECT_EQ(term.row_text(1).substr(0, 38), "Line 12: the first needle in the text ");
    // C: the next line that holds it, whatever its case.
    term.type("c");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0045,Col=001"));
    EXPECT_EQ(term.row_text(1).substr(0, 36), "Line 45: a second NEEDLE, upper case");
    // C again wraps around to the first.
    term.type("C");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0012,Col=001"));
    // The next F shows the text upper-cased.
    term.type("f");
    ASSERT_TRUE(term.wait_until([&] { return cells(term, 24, 15, 6) == "NEEDLE"; }));
    term.send(E);
    ASSERT_TRUE(term.wait_for_text(24, "Esc=Quit,"));
    ASSERT_TRUE(term.wait_quiet(100));
    EXPECT_EQ(position(term), "Row=0012,Col=001");
    quit(term);
}

TEST_F(CommandFlow, AnchorJumps) {
    TerminalSession term;
    start(term, viewer, in_scratch_directory());
    term.press(function_key(1));
    // Line 20: "Line 20: anchor one here " is 25 bytes; the marker stands at
    // byte 25, and the page starts there.
    ASSERT_TRUE(term.wait_for_text(24, "Row=0020,Col=026"));
    EXPECT_EQ(term.row_text(1).substr(0, 19), "starts the chapter ");
    term.press(function_key(1));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0050,Col=010"));
    EXPECT_EQ(term.row_text(1).substr(0, 25), "second anchor named one  ");
    term.press(function_key(1));  // wraps around
    ASSERT_TRUE(term.wait_for_text(24, "Row=0020,Col=026"));
    term.press(function_key(10));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0033,Col=010"));
    EXPECT_EQ(term.row_text(1).substr(0, 20), "the anchor of F10   ");
    // F5: no such anchor; the page stays.
    term.press(function_key(5));
    ASSERT_TRUE(term.wait_quiet(100));
    EXPECT_EQ(position(term), "Row=0033,Col=010");
    // Left from column 9 comes back to 0.
    term.press(VTERM_KEY_LEFT);
    ASSERT_TRUE(term.wait_for_text(24, "Row=0033,Col=001"));
    EXPECT_EQ(term.row_text(1).substr(0, 9), "Line 33: ");
    quit(term);
}

TEST_F(CommandFlow, PrintToAFile) {
    TerminalSession term;
    start(term, viewer, in_scratch_directory());
    term.type("t");
    ASSERT_TRUE(term.wait_for_text(3, "If you want to print the file enter LPT1 or LPT2"));
    ASSERT_TRUE(term.wait_quiet(50));
    EXPECT_EQ(term.row_text(3).substr(0, 50), "  If you want to print the file enter LPT1 or LPT2");
    EXPECT_EQ(term.row_text(5).substr(0, 9), "  ENTER: ");
    EXPECT_EQ(term.row_text(1), std::string(80, ' '));
    EXPECT_EQ(term.row_text(6), std::string(80, ' '));
    EXPECT_EQ(term.screen().background(3, 60), ansi_index(1));  // the page area in 0x1F
    EXPECT_TRUE(field_colours(term, 5, 9));
    EXPECT_TRUE(field_colours(term, 5, 72));
    EXPECT_FALSE(field_colours(term, 5, 73));
    EXPECT_EQ(term.screen().cursor_row(), 5);
    EXPECT_EQ(term.screen().cursor_column(), 9);
    EXPECT_EQ(position(term), "Row=0001,Col=001");
    term.type("printed.txt\r");
    ASSERT_TRUE(term.wait_for_text(1, "Command flows: a fixture"));
    ASSERT_TRUE(term.wait_quiet(50));
    quit(term);
    std::string printed = read_file(dir.file("printed.txt"));
    EXPECT_EQ(printed.size(), image_text().size());
    EXPECT_TRUE(printed == image_text()) << "the file differs from the document text";
    EXPECT_TRUE(printed == with_crlf(source_text()));
}

TEST_F(CommandFlow, PrintWithStandardOutputElsewhere) {
    TerminalSession term;
    SessionOptions options = in_scratch_directory();
    options.stdout_path = dir.file("stdout");
    start(term, viewer, options);
    term.type("t");
    ASSERT_TRUE(term.wait_until([&] { return field_colours(term, 2, 0); }));
    ASSERT_TRUE(term.wait_quiet(50));
    EXPECT_EQ(term.screen().cursor_row(), 2);
    EXPECT_EQ(term.screen().cursor_column(), 0);
    EXPECT_EQ(term.row_text(3), std::string(80, ' '));
    term.type("elsewhere.txt\r");
    ASSERT_TRUE(term.wait_for_text(1, "Command flows: a fixture"));
    quit(term);
    EXPECT_EQ(read_file(dir.file("stdout")),
              std::string(53, ' ') + "\r\n  If you want to print the file enter LPT1 or LPT2\r\n\n"
                                     "  ENTER: ");
    EXPECT_TRUE(read_file(dir.file("elsewhere.txt")) == image_text());
}

TEST_F(CommandFlow, PrintToLpt1AndLpt2) {
    StandInLp lp(dir);
    TerminalSession term;
    SessionOptions options = in_scratch_directory();
    options.environment.push_back("PATH=" + std::string(getenv("PATH")));
    options.environment.push_back("PAGINA_LPT2=office-printer");
    start(term, viewer, options);
    term.type("t");
    ASSERT_TRUE(term.wait_for_text(5, "ENTER:"));
    term.type("LPT1\r");
    ASSERT_TRUE(term.wait_for_text(1, "Command flows: a fixture"));
    ASSERT_TRUE(term.wait_quiet(100));
    // The viewer does not wait for lp: lp's records come when it is done.
    ASSERT_TRUE(term.wait_until([&] { return lp.input() == image_text(); }));
    ASSERT_TRUE(lp.ran());
    EXPECT_TRUE(lp.arguments().empty());
    // lp's own messages did not reach the screen.
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(term.row_text(row).find("request id"), std::string::npos) << row;
        EXPECT_EQ(term.row_text(row).find("stand-in"), std::string::npos) << row;
    }
    // The next T shows the name; lpt2: with the setting names the printer.
    term.type("t");
    ASSERT_TRUE(term.wait_until([&] { return cells(term, 5, 9, 4) == "LPT1"; }));
    term.press(VTERM_KEY_HOME);
    term.type("lpt2:\r");
    ASSERT_TRUE(term.wait_for_text(1, "Command flows: a fixture"));
    ASSERT_TRUE(term.wait_quiet(100));
    ASSERT_TRUE(term.wait_until(
        [&] { return lp.arguments() == std::vector<std::string>{"-d", "office-printer"}; }));
    EXPECT_EQ(lp.runs(), 2);
    EXPECT_TRUE(lp.input() == image_text());
    EXPECT_EQ(directory_entries(dir.path()),
              (std::vector<std::string>{"FLOWS", "flows.img", "flows.txt", "lp-bin"}));
    quit(term);
}
}  // namespace
