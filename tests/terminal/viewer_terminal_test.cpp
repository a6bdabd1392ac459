// The real terminal viewer executables in a pseudo-terminal, read by an
// in-memory terminal emulator: keys are sent as a terminal sends them, and
// after each key the terminal must show what the viewer shows through the
// screen model for the same keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "posix/posix_dos_services.h"
#include "terminal/terminal_sequences.h"
#include "support/fixture_viewer.h"
#include "support/screen_difference.h"
#include "support/scripted_console.h"
#include "support/test_document.h"
#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {

// One key press: what the terminal sends, and the PC key it stands for.
struct Press {
    std::string bytes;
    Key key;
};

const std::string E = "\x1b";
const Press down{E + "[B", keys::down};
const Press up{E + "[A", keys::up};
const Press page_down{E + "[6~", keys::page_down};
const Press page_up{E + "[5~", keys::page_up};
const Press home{E + "[H", keys::home};
const Press end{E + "[F", keys::end};
const Press right{E + "[C", keys::right};
const Press left{E + "[D", keys::left};
const Press enter{"\r", keys::enter};
const Press escape{E, keys::esc};
Press typed(char c) {
    return {std::string(1, c), keys::typed(c)};
}
void type_into(std::vector<Press>& presses, const std::string& text) {
    for (char c : text) presses.push_back(typed(c));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ViewerInTerminal : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = make_temporary_directory(); }
    void TearDown() override {
        if (!dir.empty()) system(("rm -rf '" + dir + "'").c_str());
    }

    std::string fixture(const std::string& name, const std::vector<uint8_t>& image,
                        const std::string& banner_text = "Fixture viewer banner") {
        std::string path = dir + "/" + name;
        std::string error;
        EXPECT_TRUE(write_fixture_viewer(path, image, banner_text, &error)) << error;
        return path;
    }

    // The screen model's picture after the keys, with standard output on
    // the screen as the viewer has it in a terminal.
    static ViewerRun model_run(const std::vector<uint8_t>& image, const std::vector<Press>& presses,
                               const std::string& banner_text) {
        std::vector<Key> keys;
        for (const Press& p : presses) keys.push_back(p.key);
        set_output_is_console(true);
        ViewerRun run = run_viewer_with(image, keys, banner_text);
        set_output_is_console(false);
        return run;
    }

    // How the viewer under test sends colours (COLORTERM=truecolor: 24-bit).
    static inline ScreenColours colours = ScreenColours::ansi;

    // The screen row on the terminal's first row: 1 on a terminal of 24
    // rows, which leaves the banner out.
    static inline int top_row = 0;

    static std::string difference(const TerminalSession& term, const Snapshot& shot) {
        return screen_difference(term.screen(), shot.cells, shot.cursor_row, shot.cursor_column,
                                 true, colours, top_row);
    }

    // Waits until the terminal shows the picture; a failure names the
    // first differing cell.
    static void expect_shows(TerminalSession& term, const Snapshot& shot, const std::string& when) {
        bool shown = term.wait_until([&] { return difference(term, shot).empty(); });
        EXPECT_TRUE(shown) << when << ": " << difference(term, shot);
    }

    // Presses the keys one by one; after each, the terminal must show the
    // model's screen at the next key wait, on the alternate screen unless
    // screen_kept (PAGINA_KEEP_SCREEN=1). Ends with Esc: exit status 0.
    // On the alternate screen the terminal's own screen then comes back as
    // it was (here blank, the cursor home); with the screen kept it is left
    // as the model leaves it (its cursor on row 23), with the terminal's
    // cursor at the start of the cleared status row.
    void expect_same_as_model(TerminalSession& term, const std::vector<uint8_t>& image,
                              const std::vector<Press>& presses, const std::string& banner_text,
                              bool screen_kept = false) {
        std::vector<Press> all = presses;
        all.push_back(escape);
        ViewerRun run = model_run(image, all, banner_text);
        ASSERT_EQ(run.frames.size(), all.size());
        expect_shows(term, run.frames[0], "first frame");
        EXPECT_EQ(term.screen().alternate_screen(), !screen_kept);
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            term.send(all[i].bytes);
            expect_shows(term, run.frames[i + 1], "after key " + std::to_string(i));
            if (HasFailure()) return;
        }
        term.send(escape.bytes);
        EXPECT_EQ(term.wait_exit(), 0);
        const VirtualTerminal& vt = term.screen();
        EXPECT_FALSE(vt.alternate_screen());
        if (!screen_kept) {
            for (int row = 0; row < vt.rows(); ++row) {
                EXPECT_EQ(term.row_text(row).find_first_not_of(' '), std::string::npos)
                    << "the terminal's own screen, row " << row << ": " << term.row_text(row);
            }
            EXPECT_EQ(vt.cursor_row(), 0);
            EXPECT_EQ(vt.cursor_column(), 0);
            return;
        }
        EXPECT_EQ(run.final_screen.cursor_row, 23);
        EXPECT_EQ(run.final_screen.cursor_column, 0);
        EXPECT_EQ(screen_difference(vt, run.final_screen.cells, 0, 0, false, colours, top_row), "")
            << "screen left at quitting";
        EXPECT_EQ(vt.cursor_row(), 24 - top_row);
        EXPECT_EQ(vt.cursor_column(), 0);
    }
};

std::string coloured_document() {
    std::string text = "~1EA document in yellow on blue: its page is cleared in blue\n";
    text += "A line with ~4Fwhite on red~1E, ~8Ablinking green~1E and ~70black on grey~1E.\n";
    std::string glyphs;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != '~') glyphs += static_cast<char>(b);
    }
    text += glyphs.substr(0, 100) + "\n" + glyphs.substr(100) + "\n";
    for (int i = 1; i <= 70; ++i) {
        text += "Line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 5) * 25, '=');
        if (i % 11 == 0) text += " ~3" + std::string(1, "0123456789ABCDEF"[i % 16]) + "colour";
        text += "\n";
    }
    return text;
}

// Whether the terminal's scroll region is the whole screen: a line feed on
// its last row scrolls every row up. Changes what the terminal shows.
bool whole_screen_scrolls(VirtualTerminal& vt) {
    std::string second_row = vt.row_text(1);
    vt.feed("\x1b[" + std::to_string(vt.rows()) + ";1H\n");
    return vt.row_text(0) == second_row;
}

std::vector<Press> a_tour() {
    std::vector<Press> p = {down, down, down, up, page_down, page_down, page_up, right, right,
                            down, left, end, up, home, up, page_up};
    p.push_back(typed('n'));
    type_into(p, "30");
    p.push_back(enter);
    p.push_back(typed('f'));
    type_into(p, "colour");
    p.push_back(enter);
    p.push_back(typed('c'));
    p.push_back(typed('t'));   // print prompt on the screen, cancelled
    p.push_back(escape);
    p.push_back(down);
    return p;
}

TEST_F(ViewerInTerminal, ShowsWhatTheScreenModelShowsAfterEveryKey) {
    std::vector<uint8_t> image = make_image(coloured_document());
    std::string viewer = fixture("COLOURS", image);
    for (bool keep_screen : {false, true}) {
        SCOPED_TRACE(keep_screen ? "PAGINA_KEEP_SCREEN=1" : "alternate screen");
        TerminalSession term;
        SessionOptions options;
        options.keep_screen = keep_screen;
        ASSERT_TRUE(term.start(viewer, options));
        expect_same_as_model(term, image, a_tour(), "Fixture viewer banner", keep_screen);
    }
}

// One row short of the screen, the terminal shows everything but the
// banner: the page and the status row with its prompts, after every key,
// and at quitting either its own screen again or, kept, the last one.
TEST_F(ViewerInTerminal, OnATerminalOfTwentyFourRowsShowsAllButTheBanner) {
    std::vector<uint8_t> image = make_image(coloured_document());
    std::string viewer = fixture("COLOURS", image);
    top_row = 1;
    for (int columns : {80, 100}) {
        for (bool keep_screen : {false, true}) {
            SCOPED_TRACE(std::to_string(columns) + (keep_screen ? "x24, screen kept" : "x24"));
            TerminalSession term;
            SessionOptions options;
            options.rows = 24;
            options.columns = columns;
            options.keep_screen = keep_screen;
            ASSERT_TRUE(term.start(viewer, options));
            expect_same_as_model(term, image, a_tour(), "Fixture viewer banner", keep_screen);
            EXPECT_EQ(term.output().find("Fixture viewer banner"), std::string::npos)
                << "the banner was sent";
            EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
        }
    }
    top_row = 0;
}

// Where the terminal says it shows 24-bit colour, the PC's own colours.
TEST_F(ViewerInTerminal, InTwentyFourBitColourShowsTheVgaColoursAfterEveryKey) {
    std::vector<uint8_t> image = make_image(coloured_document());
    std::string viewer = fixture("COLOURS", image);
    for (const char* colorterm : {"truecolor", "24bit"}) {
        SCOPED_TRACE(colorterm);
        TerminalSession term;
        SessionOptions options;
        options.environment = {std::string("COLORTERM=") + colorterm};
        ASSERT_TRUE(term.start(viewer, options));
        colours = ScreenColours::vga_rgb;
        expect_same_as_model(term, image, a_tour(), "Fixture viewer banner");
        colours = ScreenColours::ansi;
    }
}

TEST_F(ViewerInTerminal, OnALargerTerminalUsesTheTopLeftCellsOnly) {
    std::vector<uint8_t> image = make_image(coloured_document());
    std::string viewer = fixture("COLOURS", image);
    TerminalSession term;
    SessionOptions options;
    options.rows = 30;
    options.columns = 100;
    ASSERT_TRUE(term.start(viewer, options));
    expect_same_as_model(term, image, {down, down, page_down, up, right}, "Fixture viewer banner");
}

TEST_F(ViewerInTerminal, ClearedAreasTakeTheBackgroundOfTheTextAttribute) {
    std::string viewer = fixture("SHORT", make_image("~1EFirst line\nSecond\n"));
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001,Col=001"));
    const VirtualTerminal& vt = term.screen();
    EXPECT_EQ(vt.background(1, 40), ansi_index(1));  // after the line's end
    EXPECT_EQ(vt.background(20, 0), ansi_index(1));   // below the document
    EXPECT_EQ(vt.foreground(1, 0), ansi_index(0x0E));
    EXPECT_EQ(vt.background(0, 0), ansi_index(0));     // banner: 0x0F
    EXPECT_EQ(vt.foreground(24, 0), ansi_index(0x0F)); // status row
    const std::string status = "Esc=Quit,T=Print,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn";
    EXPECT_EQ(term.row_text(24).substr(0, status.size()), status);
    EXPECT_EQ(vt.cursor_row(), 24);
    EXPECT_EQ(vt.cursor_column(), 79);
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(ViewerInTerminal, KeysAsOtherTerminalsSendThem) {
    std::string viewer = fixture("NUMBERS", numbered_lines(200));
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    struct Case {
        const char* terminal;
        std::string bytes;
        const char* row;
    };
    const Case cases[] = {
        {"xterm application mode Down", E + "OB", "Row=0002"},
        {"VT220 PgDn", E + "[6~", "Row=0024"},
        {"rxvt Home", E + "[7~", "Row=0001"},
        {"VT220 End", E + "[4~", "Row=0178"},
        {"xterm application mode Home", E + "OH", "Row=0001"},
        {"rxvt End", E + "[8~", "Row=0178"},
        {"VT220 Home", E + "[1~", "Row=0001"},
        {"Down then Down in one read", E + "[B" + E + "[B", "Row=0003"},
        {"Ctrl+Down is not Down", E + "[1;5B", "Row=0003"},
        {"unknown sequence, then Down", E + "[99~" + E + "[B", "Row=0004"},
        {"Ctrl+C is a key, not an interrupt", "\x03", "Row=0004"},
        {"Up after it", E + "[A", "Row=0003"},
        // The kitty keyboard protocol, left on by another program: the
        // keypad's own codes, press events and the Num Lock bit.
        {"kitty keypad Down", E + "[57420u", "Row=0004"},
        {"kitty keypad PgDn, pressed, Num Lock on", E + "[57422;129:1u", "Row=0026"},
        {"kitty keypad Up released, then pressed", E + "[57419;1:3u" + E + "[57419u", "Row=0025"},
        {"kitty Left Shift alone, then keypad Home", E + "[57441;2u" + E + "[57423u", "Row=0001"},
    };
    for (const Case& c : cases) {
        term.send(c.bytes);
        EXPECT_TRUE(term.wait_for_text(24, c.row)) << c.terminal << ": " << term.row_text(24);
    }
    EXPECT_TRUE(term.running());
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(ViewerInTerminal, QuittingWithTheScreenKeptLeavesItAndTheTerminalAsTheyWere) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60), "Quit test");
    TerminalSession term;
    SessionOptions options;
    options.keep_screen = true;
    ASSERT_TRUE(term.start(viewer, options));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    ASSERT_NE(term.stty_settings(), term.initial_stty_settings());  // raw while running
    term.send(E + "[B");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
    const VirtualTerminal& vt = term.screen();
    EXPECT_NE(term.row_text(0).find("Quit test"), std::string::npos);
    EXPECT_EQ(term.row_text(1).substr(0, 6), "Line 2");
    EXPECT_EQ(term.row_text(23).substr(0, 7), "Line 24");
    for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(vt.glyph(24, column), uint32_t{' '});
        ASSERT_EQ(vt.background(24, column), ansi_index(0));
    }
    // The shell's prompt comes on the cleared status row, as on DOS.
    EXPECT_EQ(vt.cursor_row(), 24);
    EXPECT_EQ(vt.cursor_column(), 0);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    // The colours are the terminal's own again: the last colour sequence
    // sent is a reset.
    std::string last_sgr;
    for (const OutputPiece& piece : split_output(term.output())) {
        if (piece.sequence && is_colour_sequence(piece.bytes)) last_sgr = piece.bytes;
    }
    EXPECT_EQ(last_sgr, "\x1b[0m");
    EXPECT_EQ(term.output().find("\x1b[?1049"), std::string::npos) << "alternate screen used";
    EXPECT_EQ(term.output().find("\x1b[?1007"), std::string::npos) << "alternate scroll asked for";
}

// The shell's history on the terminal's own screen: the viewer shows its
// screen on the alternate screen, the wheel scrolling it (alternate scroll
// mode, never mouse reporting), and at quitting the history is back, the
// cursor under the command, the modes and colours the terminal's own.
TEST_F(ViewerInTerminal, TheAlternateScreenKeepsTheShellsScreenAndGivesItBack) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60), "Alternate test");
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    // What the shell showed before: read before any output of the viewer.
    for (int i = 0; i < 6; ++i) term.screen().feed("history line " + std::to_string(i) + "\r\n");
    term.screen().feed("$ ./NUMBERS");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    EXPECT_TRUE(term.screen().alternate_screen());
    EXPECT_NE(term.row_text(0).find("Alternate test"), std::string::npos);
    EXPECT_EQ(term.row_text(2).find("history"), std::string::npos);
    // Alternate scroll mode saved as the terminal had it, then set.
    const std::string wheel_on = "\x1b[?1007s\x1b[?1007h";
    EXPECT_NE(term.output().find(wheel_on), std::string::npos) << "no alternate scroll mode";
    // What xterm sends for the wheel in that mode: the cursor keys.
    term.press(VTERM_KEY_DOWN);
    term.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(term.wait_for_text(24, "Row=0003"));
    term.press(VTERM_KEY_UP);
    ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
    const VirtualTerminal& vt = term.screen();
    EXPECT_FALSE(vt.alternate_screen());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(term.row_text(i).substr(0, 14), "history line " + std::to_string(i));
    EXPECT_EQ(term.row_text(6).substr(0, 11), "$ ./NUMBERS");
    EXPECT_EQ(term.row_text(7).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(vt.cursor_row(), 6);
    EXPECT_EQ(vt.cursor_column(), 11);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    EXPECT_TRUE(whole_screen_scrolls(term.screen()));
    const std::string& out = term.output();
    EXPECT_LT(out.find(wheel_on), out.find("\x1b[?1007r")) << "alternate scroll mode not put back";
    EXPECT_EQ(out.find("\x1b[?1007l"), std::string::npos) << "alternate scroll mode switched off";
    for (const char* mouse : {"\x1b[?9h", "\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1005h",
                              "\x1b[?1006h", "\x1b[?1015h"}) {
        EXPECT_EQ(out.find(mouse), std::string::npos) << "mouse reporting asked for";
    }
}

// The alternate screen only where the terminal's description has one and
// the screen is not to be kept; elsewhere the last screen stays on the
// terminal as on DOS.
TEST_F(ViewerInTerminal, TheAlternateScreenIsUsedWhereTheTerminalHasOne) {
    std::vector<uint8_t> image = numbered_lines(60);
    std::string viewer = fixture("NUMBERS", image);
    struct Case {
        const char* term;
        bool keep_screen;
        bool alternate;
        bool wheel;  // alternate scroll mode asked for
    };
    // kitty has no alternate scroll mode (it logs each request for it as an
    // error), and scrolls its alternate screen with the wheel itself.
    const Case cases[] = {{"xterm-256color", false, true, true}, {"xterm-256color", true, false, false},
                          {"tmux-256color", false, true, true},  {"xterm-kitty", false, true, false},
                          {"vt100", false, false, false},        {"no-such-terminal", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.keep_screen ? ", PAGINA_KEEP_SCREEN=1" : ""));
        TerminalSession term;
        SessionOptions options;
        options.environment = {std::string("TERM=") + c.term};
        options.keep_screen = c.keep_screen;
        ASSERT_TRUE(term.start(viewer, options));
        expect_same_as_model(term, image, {down, page_down}, "Fixture viewer banner", !c.alternate);
        EXPECT_EQ(term.output().find("\x1b[?1007") != std::string::npos, c.wheel);
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

// What a terminal sends that is not a key (replies, reports, a click with
// mouse reporting left on by another program) changes nothing: each is
// dropped whole, and the Down behind it is the only key.
TEST_F(ViewerInTerminal, TerminalRepliesAndMouseReportsAreNotKeys) {
    std::string viewer = fixture("NUMBERS", numbered_lines(200));
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    const std::string long_title = E + "]l" + std::string(400, 'N') + "\x07";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a click at column 52", E + "[M T%"},
        {"a version reply", E + "P>|XTerm(388)" + E + "\\"},
        {"a title report", E + "]lPagina" + E + "\\"},
        {"a long title report", long_title},
        {"a kitty release event", E + "[116;1:3u"},
        {"paste markers", E + "[200~" + E + "[201~"},
    };
    int row = 1;
    for (const auto& c : cases) {
        term.send(c.bytes + E + "[B");
        char expected[16];
        snprintf(expected, sizeof expected, "Row=%04d", ++row);
        EXPECT_TRUE(term.wait_for_text(24, expected)) << c.what << ": " << term.row_text(24);
    }
    EXPECT_EQ(term.row_text(5).find("ENTER:"), std::string::npos) << "the print prompt opened";
    EXPECT_TRUE(term.running());
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(ViewerInTerminal, ALoneEscQuitsButEscStartingASequenceDoesNot) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    term.send(E + "[B");  // the whole sequence in one write
    ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
    EXPECT_TRUE(term.running());
    term.send(E);
    EXPECT_TRUE(term.wait_exit().has_value());  // the lone Esc is not held for more bytes
}

TEST_F(ViewerInTerminal, ATooSmallTerminalIsRefusedAndLeftUntouched) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    struct Size {
        int rows, columns;
    };
    for (Size size : {Size{25, 79}, Size{23, 80}, Size{10, 40}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        TerminalSession term;
        SessionOptions options;
        options.rows = size.rows;
        options.columns = size.columns;
        ASSERT_TRUE(term.start(viewer, options));
        EXPECT_EQ(term.wait_exit(), 1);
        const std::string message = "the terminal has " + std::to_string(size.columns) + " columns and " +
                                    std::to_string(size.rows) +
                                    " rows; make the window at least 80 columns by 24 rows";
        EXPECT_NE(term.output().find(message), std::string::npos) << term.output();
        EXPECT_EQ(term.output().find('\x1b'), std::string::npos);  // nothing drawn
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

// A terminal that reports no size (0x0, a serial line): LINES and COLUMNS
// say it where they are set; where they are not, the message says the
// size is unknown and how to give it.
TEST_F(ViewerInTerminal, ATerminalOfUnknownSizeTakesLinesAndColumns) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    {
        TerminalSession term;
        SessionOptions options;
        options.size_unknown = true;
        ASSERT_TRUE(term.start(viewer, options));
        EXPECT_EQ(term.wait_exit(), 1);
        EXPECT_NE(term.output().find("the terminal's size is unknown (it reports none); set LINES and "
                                     "COLUMNS to its rows and columns, at least 80 columns by 24 rows"),
                  std::string::npos)
            << term.output();
        EXPECT_EQ(term.output().find("has 0 columns"), std::string::npos);
        EXPECT_EQ(term.output().find('\x1b'), std::string::npos);  // nothing drawn
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
    for (const char* lines : {"25", "24"}) {
        SCOPED_TRACE(std::string("LINES=") + lines);
        TerminalSession term;
        SessionOptions options;
        options.size_unknown = true;
        options.rows = atoi(lines);
        options.environment = {std::string("LINES=") + lines, "COLUMNS=80"};
        ASSERT_TRUE(term.start(viewer, options));
        int status_row = options.rows - 1;
        ASSERT_TRUE(term.wait_for_text(status_row, "Row=0001"));
        term.send(down.bytes);
        ASSERT_TRUE(term.wait_for_text(status_row, "Row=0002"));
        term.send(E);
        EXPECT_EQ(term.wait_exit(), 0);
    }
    // Set, but smaller than the screen: the usual message with their size.
    TerminalSession term;
    SessionOptions options;
    options.size_unknown = true;
    options.environment = {"LINES=20", "COLUMNS=70"};
    ASSERT_TRUE(term.start(viewer, options));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_NE(term.output().find("the terminal has 70 columns and 20 rows"), std::string::npos) << term.output();
}

// Every way the viewer can be ended from outside puts the terminal back:
// its modes, the scroll region, the normal screen and the wheel's mode.
TEST_F(ViewerInTerminal, TheTerminalIsRestoredOnEveryWayOut) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    struct Way {
        const char* name;
        int signal_number;  // 0: Esc
    };
    const Way ways[] = {{"Esc", 0},          {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},
                        {"SIGINT", SIGINT},  {"SIGQUIT", SIGQUIT}, {"SIGSEGV", SIGSEGV},
                        {"SIGABRT", SIGABRT}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TerminalSession term;
        SessionOptions options;
        ASSERT_TRUE(term.start(viewer, options));
        ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
        ASSERT_NE(term.stty_settings(), term.initial_stty_settings());
        term.send(down.bytes);  // the frame sets a scroll region
        ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
        term.wait_quiet(50);  // the frame's last byte read: 50 ms with no output
        if (way.signal_number == 0) {
            term.send(E);
        } else {
            term.signal(way.signal_number);
        }
        std::optional<int> status = term.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, way.signal_number == 0 ? 0 : 128 + way.signal_number);
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
        EXPECT_FALSE(term.screen().alternate_screen());
        // Before the normal screen comes back: the scroll region and the
        // colours reset, the cursor at the start of the status row,
        // erased, and alternate scroll mode put back as it was. A terminal
        // that keeps the page there (GNU screen) gets the prompt under it.
        EXPECT_NE(term.output().rfind("\x1b[r\x1b[0m\x1b[25H\x1b[K\x1b[?1007r\x1b[?1049l"), std::string::npos);
        EXPECT_EQ(term.output().find("\x1b[?1007l"), std::string::npos);
        EXPECT_TRUE(whole_screen_scrolls(term.screen()));
    }
}

// With the screen kept, every way out leaves the page where it is, the
// status row erased and the cursor at its start, where the shell's prompt,
// "Terminated" or "Stopped" comes: the same place as after Esc. On 24
// rows that is the terminal's last row.
TEST_F(ViewerInTerminal, EveryWayOutLeavesTheCursorUnderThePage) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60), "Under the page");
    struct Way {
        const char* name;
        int signal_number;  // 0: Esc
        int rows;
    };
    const Way ways[] = {{"Esc", 0, 25}, {"SIGTERM", SIGTERM, 25}, {"SIGHUP", SIGHUP, 25},
                        {"SIGTERM on 24 rows", SIGTERM, 24}, {"SIGTERM on 30 rows", SIGTERM, 30}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TerminalSession term;
        SessionOptions options;
        options.keep_screen = true;
        options.rows = way.rows;
        ASSERT_TRUE(term.start(viewer, options));
        int status_row = way.rows == 24 ? 23 : 24;
        ASSERT_TRUE(term.wait_for_text(status_row, "Row=0001"));
        term.send(down.bytes);
        ASSERT_TRUE(term.wait_for_text(status_row, "Row=0002"));
        if (way.signal_number == 0) {
            term.send(E);
        } else {
            term.signal(way.signal_number);
        }
        ASSERT_TRUE(term.wait_exit().has_value());
        const VirtualTerminal& vt = term.screen();
        EXPECT_EQ(term.row_text(status_row - 23).substr(0, 6), "Line 2");
        EXPECT_EQ(term.row_text(status_row - 1).substr(0, 7), "Line 24");
        EXPECT_EQ(term.row_text(status_row).find_first_not_of(' '), std::string::npos) << term.row_text(status_row);
        EXPECT_EQ(vt.cursor_row(), status_row);
        EXPECT_EQ(vt.cursor_column(), 0);
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

// The frames keep a scroll region: a print onto the terminal itself puts
// it back first, so the text scrolls the whole screen (and the terminal's
// own history) in the terminal's own colours.
TEST_F(ViewerInTerminal, APrintOntoTheTerminalStartsFromTheWholeScreenInItsOwnColours) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    term.send(down.bytes);  // the frame sets a scroll region
    ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
    term.send("t");
    ASSERT_TRUE(term.wait_for_text(5, "ENTER:"));
    term.send("/dev/tty\r");
    ASSERT_TRUE(term.wait_until([&] { return term.output().find("Line 60\r\n") != std::string::npos; }));
    size_t text = term.output().find("Line 1\r\nLine 2\r\n");
    ASSERT_NE(text, std::string::npos);
    const std::string leave = sequences::leave_sequence;
    ASSERT_GE(text, leave.size());
    EXPECT_EQ(term.output().substr(text - leave.size(), leave.size()), leave);
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
}

// Stopped by SIGSTOP, which it cannot see, the viewer leaves the terminal
// raw; the shell then puts its own modes back. Continued, the viewer takes
// raw mode again and paints the whole screen anew. (The same under a real
// job-control shell, with fg and bg, is in the reliability probes.)
TEST_F(ViewerInTerminal, AContinueAfterAStopTakesRawModeAgainAndRepaints) {
    std::vector<uint8_t> image = numbered_lines(60);
    std::string viewer = fixture("NUMBERS", image);
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ViewerRun run = model_run(image, {down, escape}, "Fixture viewer banner");
    expect_shows(term, run.frames[0], "first frame");
    std::string raw = term.stty_settings();
    char tty[256] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(term.pid()) + "/fd/0").c_str(), tty, sizeof tty - 1), 0);
    term.signal(SIGSTOP);
    // What the shell does while the job is stopped.
    std::string line_mode = "stty -F " + std::string(tty) + " " + term.initial_stty_settings();
    ASSERT_EQ(system(line_mode.c_str()), 0);
    ASSERT_EQ(term.stty_settings(), term.initial_stty_settings());
    term.screen().clear();
    term.signal(SIGCONT);
    EXPECT_TRUE(term.wait_until([&] { return term.stty_settings() == raw; }));
    expect_shows(term, run.frames[0], "after continuing");
    term.send(down.bytes);
    expect_shows(term, run.frames[1], "after Down");
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
}

// SIGTSTP puts the terminal back and then stops the viewer as the default
// action would; here, in a process group no shell could continue (the
// viewer leads a session of its own), the system does not stop it at all,
// so the viewer takes the terminal again at once and paints it whole.
TEST_F(ViewerInTerminal, AStopThatCannotHappenLeavesTheViewerWorking) {
    std::vector<uint8_t> image = numbered_lines(60);
    std::string viewer = fixture("NUMBERS", image);
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ViewerRun run = model_run(image, {down, escape}, "Fixture viewer banner");
    expect_shows(term, run.frames[0], "first frame");
    std::string raw = term.stty_settings();
    term.screen().clear();
    term.signal(SIGTSTP);
    expect_shows(term, run.frames[0], "after SIGTSTP");
    EXPECT_EQ(term.stty_settings(), raw);
    EXPECT_TRUE(term.running());
    term.send(down.bytes);
    expect_shows(term, run.frames[1], "after Down");
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

TEST_F(ViewerInTerminal, EndsPromptlyWithoutSpinningWhenTheTerminalHangsUp) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    for (bool ignore_hangup : {false, true}) {
        SCOPED_TRACE(ignore_hangup ? "SIGHUP ignored: end of input" : "SIGHUP");
        TerminalSession term;
        SessionOptions options;
        options.ignore_hangup = ignore_hangup;
        ASSERT_TRUE(term.start(viewer, options));
        ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
        term.hang_up();
        std::optional<int> status = term.wait_exit();
        ASSERT_TRUE(status.has_value()) << "still running after the hangup";
        // A lost terminal is no quit the reader asked for.
        EXPECT_EQ(*status, ignore_hangup ? 1 : 128 + SIGHUP);
        EXPECT_LT(term.cpu_seconds(), 0.5);
    }
}

TEST_F(ViewerInTerminal, RefusesToStartWithoutAControllingTerminal) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    DetachedRun run = run_without_terminal(viewer);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.standard_error.find("no terminal"), std::string::npos) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
}

TEST_F(ViewerInTerminal, StandardOutputElsewhereIsNotUsedForTheScreen) {
    std::string viewer = fixture("NUMBERS", numbered_lines(60));
    TerminalSession term;
    SessionOptions options;
    options.stdout_path = dir + "/stdout.txt";
    ASSERT_TRUE(term.start(viewer, options));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    term.send(E + "[B");
    ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(read_file(options.stdout_path), "");
}

TEST_F(ViewerInTerminal, TheStubWithoutAnImageSaysSo) {
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer_stub_path()));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_NE(term.output().find("no document image in this viewer"), std::string::npos);
    EXPECT_EQ(term.output().find('\x1b'), std::string::npos);
}

TEST_F(ViewerInTerminal, AResizeRepaintsTheWholeScreen) {
    std::vector<uint8_t> image = make_image(coloured_document());
    std::string viewer = fixture("COLOURS", image);
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ViewerRun run = model_run(image, {down, up, down, escape}, "Fixture viewer banner");
    expect_shows(term, run.frames[0], "first frame");
    // Larger: painted again from nothing.
    term.resize(30, 100, true);
    expect_shows(term, run.frames[0], "after growing to 100x30");
    term.send(down.bytes);
    expect_shows(term, run.frames[1], "after Down");
    // One row short: the banner left out.
    term.resize(24, 80, true);
    top_row = 1;
    expect_shows(term, run.frames[1], "after shrinking to 80x24");
    term.send(up.bytes);
    expect_shows(term, run.frames[2], "after Up at 80x24");
    top_row = 0;
    // Back to the screen's own size: the banner again.
    term.resize(25, 80, true);
    expect_shows(term, run.frames[2], "after coming back to 80x25");
    term.send(down.bytes);
    expect_shows(term, run.frames[3], "after Down at 80x25");
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.screen().alternate_screen());
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// Below 80x24 the terminal shows one line saying how large it must be
// (cut to its width), the scroll region the frames set put back; the keys
// typed meanwhile still count, and the screen comes back whole as soon as
// the terminal is large enough again.
TEST_F(ViewerInTerminal, ShrunkBelowTheSmallestSizeItSaysHowLargeAndLosesNoKey) {
    std::vector<uint8_t> image = make_image(coloured_document());
    std::string viewer = fixture("COLOURS", image);
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    ViewerRun run = model_run(image, {down, down, page_down, up, escape}, "Fixture viewer banner");
    expect_shows(term, run.frames[0], "first frame");
    term.send(down.bytes);  // the frame sets a scroll region
    expect_shows(term, run.frames[1], "after Down");
    const std::string line = "Window too small: make it at least 80x24";
    struct Size {
        int rows, columns;
    };
    for (Size size : {Size{23, 80}, Size{25, 79}, Size{10, 30}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        term.resize(size.rows, size.columns, false);
        std::string expected = line.substr(0, static_cast<size_t>(size.columns));
        ASSERT_TRUE(term.wait_until([&] { return term.row_text(0).rfind(expected, 0) == 0; }))
            << term.row_text(0);
        term.wait_quiet(100);
        for (int row = 1; row < size.rows; ++row) {
            EXPECT_EQ(term.row_text(row).find_first_not_of(' '), std::string::npos)
                << "row " << row << ": " << term.row_text(row);
        }
        EXPECT_EQ(term.screen().background(0, 0), default_colour);
        EXPECT_TRUE(whole_screen_scrolls(term.screen()));
    }
    // Keys while too small: nothing is drawn, but they are not lost.
    size_t before = term.bytes_received();
    term.send(down.bytes);
    term.send(page_down.bytes);
    term.wait_quiet(200);
    EXPECT_EQ(term.bytes_received(), before);
    term.resize(25, 80, true);
    expect_shows(term, run.frames[3], "after coming back to 80x25");
    term.send(up.bytes);
    expect_shows(term, run.frames[4], "after Up");
    term.send(E);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.screen().alternate_screen());
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// ---- The shipped viewers and the image builder ------------------------------

std::string without_carriage_returns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string banner_text(const std::string& banner_file) {
    std::string text = read_file(banner_file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

TEST_F(ViewerInTerminal, ShippedViewersShowTheirDocuments) {
    for (const char* name : {"PAGINA1", "PAGINA2"}) {
        SCOPED_TRACE(name);
        std::string viewer = shipped_viewer_path(name);
        if (viewer.empty()) GTEST_SKIP() << name << " is not made by this build";
        std::string source = images_source_dir() + "/" + name + ".TXT";
        std::vector<uint8_t> image = make_image(without_carriage_returns(read_file(source)));
        TerminalSession term;
        ASSERT_TRUE(term.start(viewer));
        expect_same_as_model(term, image, {down, down, page_down, end, up, home, right},
                             banner_text(images_source_dir() + "/" + name + ".banner"));
    }
}

TEST_F(ViewerInTerminal, AViewerMadeByTheImageBuilderShowsItsDocument) {
    std::string builder = image_builder_path();
    if (builder.empty()) GTEST_SKIP() << "the image builder is not made by this build";
    // The builder expands tabs; the rest of the bytes it keeps as they are.
    std::string text = coloured_document();
    text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
    std::string source = dir + "/doc.txt";
    std::ofstream(source, std::ios::binary) << text;
    std::string viewer = dir + "/BUILT";
    std::string command = "'" + builder + "' '" + source + "' -o '" + viewer +
                          "' --keep-controls --banner 'Made by the builder' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);
    TerminalSession term;
    ASSERT_TRUE(term.start(viewer));
    expect_same_as_model(term, make_image(text), {down, page_down, end, home},
                         "Made by the builder");
}

}  // namespace
