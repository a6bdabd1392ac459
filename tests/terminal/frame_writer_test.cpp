// The frame writer's bytes fed into a terminal emulator (libvterm): after
// every frame the emulator must show exactly the screen model: every
// cell's glyph and colours, and the cursor.
//
// The whole viewer runs here through the screen model; this test's own
// read_key sends a frame to the emulator at each key wait and checks it.
#include "terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/platform.h"
#include "posix/posix_dos_services.h"
#include "console/screen_model.h"
#include "console/cp437.h"
#include "terminal/key_decoder.h"
#include "document/document_image.h"
#include "support/scripted_console.h"
#include "support/test_document.h"
#include "viewer/main_loop.h"
#include "support/screen_difference.h"
#include "support/virtual_terminal.h"

using pagina_test::Rgb;
using pagina_test::ScreenColours;
using pagina_test::VirtualTerminal;
using sequences::ColourMode;

namespace {

uint8_t banner_bytes[80];
VirtualTerminal* terminal = nullptr;
TerminalPicture shown;
uint8_t frame[frame_buffer_size];
std::vector<std::string> frames;  // the bytes of each frame of the run
const std::vector<Key>* script = nullptr;
size_t next_key = 0;
int failed_frames = 0;
ColourMode colour_mode = ColourMode::ansi;  // how the frames send colours
// Whether the terminal fills erased, deleted and scrolled-in cells with the
// current background (terminfo's bce), as libvterm does; without, the
// frames go through as_without_colour_erase.
bool erases_in_colour = true;
// Whether the frames may repeat a character (REP), as libvterm does.
bool repeats_character = false;

// The background the terminal's pen has, as a sequence that sets it again.
std::string pen_background_sequence(const VirtualTerminal& vt) {
    int index = vt.pen_background();
    if (index == pagina_test::default_colour) return "\x1b[49m";
    if (index >= 0) return "\x1b[48;5;" + std::to_string(index) + "m";
    Rgb rgb = vt.pen_background_rgb();
    return "\x1b[48;2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
           std::to_string(rgb.blue) + "m";
}

// Feeds the bytes as a terminal without background colour erase shows
// them (GNU screen by default, kitty for its deletes and scrolls): every
// erase, delete, insert, scroll, reverse index and line feed fills what it
// frees in the terminal's own colours, whatever the pen.
void feed_without_colour_erase(VirtualTerminal& vt, const std::string& bytes) {
    auto in_own_colours = [&](const std::string& piece) {
        std::string pen = pen_background_sequence(vt);
        vt.feed("\x1b[49m" + piece + pen);
    };
    for (const auto& piece : pagina_test::split_output(bytes)) {
        const std::string& b = piece.bytes;
        if (piece.sequence) {
            bool frees = b == "\x1b" "M" ||
                         (b.size() > 2 && b[1] == '[' && std::string("JKXMLSTP@").find(b.back()) != std::string::npos);
            if (frees) {
                in_own_colours(b);
            } else {
                vt.feed(b);
            }
            continue;
        }
        size_t start = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            if (b[i] != '\n') continue;
            vt.feed(b.substr(start, i - start));
            in_own_colours("\n");
            start = i + 1;
        }
        vt.feed(b.substr(start));
    }
}

void show(VirtualTerminal& vt, const uint8_t* bytes, size_t n) {
    if (erases_in_colour) {
        vt.feed(bytes, n);
    } else {
        feed_without_colour_erase(vt, std::string(reinterpret_cast<const char*>(bytes), n));
    }
}

std::string difference(const VirtualTerminal& vt, const ScreenModel& model) {
    return pagina_test::screen_difference(
        vt, model.cells, model.cursor_row, model.cursor_column, true,
        colour_mode == ColourMode::vga_rgb ? ScreenColours::vga_rgb : ScreenColours::ansi);
}

// A theme, as a terminal's settings give one: none of the 16 colours is
// what the PC shows.
void use_a_theme(VirtualTerminal& vt) {
    for (int i = 0; i < 16; ++i) vt.set_palette_colour(i, {20 + i * 13, 200 - i * 11, 7 + i * 5});
}

void send_frame() {
    size_t n = write_frame(shown, screen, frame, sizeof frame);
    show(*terminal, frame, n);
    frames.emplace_back(reinterpret_cast<const char*>(frame), n);
    std::string diff = difference(*terminal, screen);
    if (!diff.empty() && failed_frames++ < 3) {
        ADD_FAILURE() << "after frame " << frames.size() - 1 << ": " << diff;
    }
}

// A terminal emulator that starts with arbitrary content, as a real one
// does: whatever the shell left there.
void fill_with_junk(VirtualTerminal& vt) {
    std::string junk = "\x1b[1;33;45m";
    for (int i = 0; i < vt.rows() * vt.columns(); ++i) junk += static_cast<char>('a' + i % 26);
    junk += "\x1b[0m\x1b[5;10H";
    vt.feed(junk);
}

// Runs the viewer on the image with the keys (Esc added at the end), with
// a frame at every key wait and the final frame at the end.
void run_in_terminal(const std::vector<uint8_t>& image, const std::vector<Key>& keys, int rows,
                     int columns) {
    VirtualTerminal vt(rows, columns);
    fill_with_junk(vt);
    terminal = &vt;
    frames.clear();
    failed_frames = 0;
    std::memset(banner_bytes, 0, sizeof banner_bytes);
    std::memcpy(banner_bytes + 1, "Frame test banner", 17);
    bind_document(image.data());
    reset_viewer_state();
    reset_screen();
    forget_terminal(shown, static_cast<uint16_t>(rows), static_cast<uint16_t>(columns));
    shown.colours = colour_mode;
    shown.erase_fills_colour = erases_in_colour;
    shown.repeats_character = repeats_character;
    set_output_is_console(true);  // the print prompt goes onto the screen
    script = &keys;
    next_key = 0;
    run_viewer();
    send_frame();  // the screen left at quitting
    terminal = nullptr;
}

std::string sample_text() {
    std::string text = "~1EA document in yellow on blue\n";
    text += "Plain ~4Fbright white on red~1E and back\n";
    text += "~8ABlinking green~1E, then ~70black on grey~1E.\n";
    std::string all_bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != '~') all_bytes += static_cast<char>(b);
    }
    text += all_bytes.substr(0, 120) + "\n" + all_bytes.substr(120) + "\n";
    for (int i = 1; i <= 80; ++i) {
        text += "Line " + std::to_string(i) + " ";
        text += std::string(static_cast<size_t>(i % 7) * 20, static_cast<char>('a' + i % 26));
        if (i % 9 == 0) text += "~2" + std::string(1, "0123456789ABCDEF"[i % 16]) + " colour change";
        text += "\n";
    }
    return text;
}

// A typed character as the terminal layer decodes it (keys::typed lives
// with the scripted console, which this test replaces).
Key typed(char c) {
    uint8_t byte = static_cast<uint8_t>(c);
    return decode_key(&byte, 1, false).key;
}

void type_text(std::vector<Key>& keys, const std::string& text) {
    for (char c : text) keys.push_back(typed(c));
}

std::vector<Key> navigation_keys() {
    std::vector<Key> keys;
    for (int i = 0; i < 30; ++i) keys.push_back(keys::down);
    for (int i = 0; i < 8; ++i) keys.push_back(keys::up);
    keys.insert(keys.end(), {keys::page_down, keys::page_down, keys::right, keys::right,
                             keys::down, keys::up, keys::left, keys::end, keys::up, keys::up,
                             keys::page_up, keys::home, keys::up, keys::down});
    // The prompts: go to line, find (a field in 0x70), print cancelled.
    keys.push_back(typed('n'));
    type_text(keys, "42");
    keys.push_back(keys::enter);
    keys.push_back(typed('f'));
    type_text(keys, "colour");
    keys.push_back(keys::enter);
    keys.push_back(typed('c'));
    keys.push_back(typed('t'));
    keys.push_back(keys::esc);
    keys.push_back(keys::down);
    return keys;
}
}  // namespace

const uint8_t* banner() {
    return banner_bytes;
}

Key read_key() {
    send_frame();
    if (next_key < script->size()) return (*script)[next_key++];
    return keys::esc;
}

namespace {

std::string numbered_text(int count);

// The instrument first: a terminal gets the frames in reads that may end
// inside a glyph's UTF-8; the emulator shows the glyph once, in one cell.
TEST(VirtualTerminalFeed, AGlyphSplitBetweenReadsIsOneCell) {
    for (size_t split = 1; split <= 2; ++split) {
        VirtualTerminal vt(25, 80);
        const std::string arrow = "\xE2\x86\x90";  // U+2190, the PC's 1Bh
        vt.feed("a" + arrow.substr(0, split));
        vt.feed(arrow.substr(split) + "b");
        EXPECT_EQ(vt.glyph(0, 0), static_cast<uint32_t>('a')) << split;
        EXPECT_EQ(vt.glyph(0, 1), 0x2190u) << split;
        EXPECT_EQ(vt.glyph(0, 2), static_cast<uint32_t>('b')) << split;
    }
}

TEST(FrameWriter, TerminalShowsTheModelAfterEveryKey) {
    struct Size {
        int rows, columns;
    };
    for (ColourMode mode : {ColourMode::ansi, ColourMode::vga_rgb}) {
        colour_mode = mode;
        for (Size size : {Size{25, 80}, Size{30, 100}}) {
            SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                         (mode == ColourMode::vga_rgb ? ", 24-bit colour" : ", ANSI colours"));
            run_in_terminal(make_image(sample_text()), navigation_keys(), size.rows, size.columns);
            EXPECT_GT(frames.size(), 40u);
            run_in_terminal(numbered_lines(5), {keys::down, keys::page_down, keys::end, keys::right},
                            size.rows, size.columns);
        }
    }
    colour_mode = ColourMode::ansi;
}

// A terminal whose erases, deletes, scrolls and line feeds leave its own
// colours: every cell still shows the model's colours after every key,
// and the Downs are still scrolled by the terminal.
TEST(FrameWriter, TerminalWithoutColourEraseShowsTheModelAfterEveryKey) {
    struct Size {
        int rows, columns;
    };
    erases_in_colour = false;
    for (bool repeats : {false, true}) {
        repeats_character = repeats;
        for (ColourMode mode : {ColourMode::ansi, ColourMode::vga_rgb}) {
            colour_mode = mode;
            for (Size size : {Size{25, 80}, Size{30, 100}}) {
                SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                             (mode == ColourMode::vga_rgb ? ", 24-bit colour" : ", ANSI colours") +
                             (repeats ? ", blanks repeated" : ""));
                run_in_terminal(make_image(sample_text()), navigation_keys(), size.rows, size.columns);
                EXPECT_GT(frames.size(), 40u);
                run_in_terminal(numbered_lines(5), {keys::down, keys::page_down, keys::end, keys::right},
                                size.rows, size.columns);
            }
        }
    }
    // A blank row end is one space repeated where the terminal repeats.
    run_in_terminal(make_image("~1E" + numbered_text(60)), {keys::down}, 25, 80);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_NE(frames[1].find("Numbered line 24 end \x1b[59b"), std::string::npos);
    repeats_character = false;
    run_in_terminal(make_image("~1E" + numbered_text(60)), {keys::down, keys::down}, 25, 80);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_NE(frames[1].find("\x1b[2;24r"), std::string::npos);
    EXPECT_EQ(frames[2].find("Numbered line 24 "), std::string::npos);  // moved, not sent again
    erases_in_colour = true;
    colour_mode = ColourMode::ansi;
}

TEST(FrameWriter, QuittingLeavesStatusRowClearedAndCursorOnRow23) {
    run_in_terminal(make_image(sample_text()), {keys::down}, 25, 80);
    VirtualTerminal vt(25, 80);
    for (const std::string& f : frames) vt.feed(f);
    EXPECT_EQ(vt.cursor_row(), 23);
    EXPECT_EQ(vt.cursor_column(), 0);
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(vt.glyph(24, column), uint32_t{' '});
        EXPECT_EQ(vt.background(24, column), 0);
    }
    EXPECT_NE(vt.row_text(0).find("Frame test banner"), std::string::npos);
}

std::string numbered_text(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Numbered line " + std::to_string(i) + " end\n";
    return text;
}

// Whether the bytes set a scroll region (ESC [ ... r).
bool sets_region(const std::string& bytes) {
    for (const auto& piece : pagina_test::split_output(bytes)) {
        if (piece.sequence && piece.bytes.size() > 2 && piece.bytes[1] == '[' && piece.bytes.back() == 'r') {
            return true;
        }
    }
    return false;
}

// The first Down sets the scroll region over the page area; it stays set,
// so the next Down and the Up only move to its edge and scroll.
TEST(FrameWriter, DownAndUpScrollInARegionAndSendOnlyTheNewLine) {
    run_in_terminal(make_image(numbered_text(60)), {keys::down, keys::down, keys::up}, 25, 80);
    ASSERT_GE(frames.size(), 4u);
    const std::string& down = frames[1];
    EXPECT_NE(down.find("\x1b[2;24r"), std::string::npos);
    EXPECT_NE(down.find("\n"), std::string::npos);
    EXPECT_NE(down.find("Numbered line 24 end"), std::string::npos);
    EXPECT_EQ(down.find("Numbered line 23 "), std::string::npos);  // moved, not sent again
    EXPECT_EQ(down.find("Numbered line 2 "), std::string::npos);
    EXPECT_EQ(down.find("Row="), std::string::npos);  // only the digit that changed
    const std::string& again = frames[2];
    EXPECT_FALSE(sets_region(again));
    EXPECT_NE(again.find("Numbered line 25 end"), std::string::npos);
    EXPECT_EQ(again.find("Numbered line 24 "), std::string::npos);
    const std::string& up = frames[3];
    EXPECT_EQ(up.find("\x1b[2;24r"), std::string::npos);
    EXPECT_NE(up.find("\x1b" "M"), std::string::npos);
    EXPECT_NE(up.find("Numbered line 2 end"), std::string::npos);
    EXPECT_EQ(up.find("Numbered line 3 "), std::string::npos);
    EXPECT_EQ(up.find("Numbered line 24 "), std::string::npos);
}

// Direct use of the model, with the writer's frames checked in an emulator.
class ModelFrames : public ::testing::Test {
protected:
    VirtualTerminal vt{25, 80};
    void SetUp() override {
        reset_screen();
        forget_terminal(shown, 25, 80);
        shown.erase_fills_colour = true;
        send();
    }
    std::string send() {
        size_t n = write_frame(shown, screen, frame, sizeof frame);
        vt.feed(frame, n);
        std::string diff = difference(vt, screen);
        EXPECT_EQ(diff, "");
        return std::string(reinterpret_cast<const char*>(frame), n);
    }
    void write_row(int row, const std::string& text, uint8_t attr) {
        for (size_t c = 0; c < text.size() && c < 80; ++c) {
            set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(c));
            write_cells(static_cast<uint8_t>(text[c]), attr, 1);
        }
    }
};

TEST_F(ModelFrames, AScrollLogThatTheRowsDoNotBearOutIsNotUsed) {
    for (int row = 1; row <= 23; ++row) write_row(row, "old row " + std::to_string(row), 0x07);
    send();
    scroll_window_up(1, 0, 23, 79, 1, 0x07);
    for (int row = 1; row <= 23; ++row) write_row(row, "new content " + std::to_string(row * 7), 0x1F);
    std::string bytes = send();
    EXPECT_EQ(bytes.find("\x1b[2;24r"), std::string::npos);
}

// Any scroll of whole rows is made by the terminal in a region over its
// window, whatever the count; rows moved are not sent again. Part of a
// row's width cannot be scrolled by a terminal: those cells are sent.
TEST_F(ModelFrames, ScrollsOfWholeRowsAreMadeByTheTerminalInTheirWindow) {
    for (int row = 1; row <= 23; ++row) write_row(row, "row " + std::to_string(row) + " text", 0x07);
    send();
    scroll_window_up(1, 0, 23, 39, 1, 0x07);  // half the width
    EXPECT_FALSE(sets_region(send()));
    scroll_window_down(1, 0, 23, 79, 2, 0x07);  // two rows
    std::string two = send();
    EXPECT_NE(two.find("\x1b[2;24r"), std::string::npos);
    EXPECT_EQ(two.find("row 9 text"), std::string::npos);
    scroll_window_up(1, 0, 23, 79, 1, 0x30);  // one row, cyan fill
    scroll_window_up(1, 0, 23, 79, 1, 0x30);  // and again, in one frame
    std::string twice = send();
    EXPECT_FALSE(sets_region(twice));  // still set
    EXPECT_EQ(twice.find("row 9 text"), std::string::npos);
    scroll_window_up(5, 0, 10, 79, 3, 0x4E);  // another window
    std::string other = send();
    EXPECT_NE(other.find("\x1b[6;11r"), std::string::npos);
    EXPECT_EQ(other.find("row 9 text"), std::string::npos);
}

// Whether the terminal's scroll region is the whole screen: a line feed on
// the last row scrolls everything up. Changes what the terminal shows.
bool whole_screen_scrolls(VirtualTerminal& vt) {
    std::string second_row = vt.row_text(1);
    vt.feed("\x1b[25;1H\n");
    return vt.row_text(0) == second_row;
}

class RegionFrames : public ModelFrames {
protected:
    // Rows of text, then a Down's scroll: the frame sets a scroll region.
    void scroll_once() {
        for (int row = 0; row <= 24; ++row) write_row(row, "row " + std::to_string(row), 0x1E);
        send();
        scroll_window_up(1, 0, 23, 79, 1, 0x1E);
        ASSERT_TRUE(sets_region(send()));
    }
};

TEST_F(RegionFrames, LeavingPutsTheScrollRegionAndTheColoursBackWhereTheCursorIs) {
    scroll_once();
    int row = vt.cursor_row(), column = vt.cursor_column();
    size_t n = leave_terminal(shown, frame, sizeof frame);
    vt.feed(frame, n);
    EXPECT_EQ(vt.cursor_row(), row);
    EXPECT_EQ(vt.cursor_column(), column);
    vt.feed("\x1b[20;40Hx");
    EXPECT_EQ(vt.foreground(19, 39), pagina_test::default_colour);
    EXPECT_EQ(vt.background(19, 39), pagina_test::default_colour);
    EXPECT_TRUE(whole_screen_scrolls(vt));
    // Forgotten: nothing more to put back, and the next frame paints all.
    EXPECT_EQ(leave_terminal(shown, frame, sizeof frame), 0u);
    send();
}

TEST_F(RegionFrames, TheSignalHandlersConstantDoesTheSame) {
    scroll_once();
    int row = vt.cursor_row(), column = vt.cursor_column();
    vt.feed(reinterpret_cast<const uint8_t*>(sequences::leave_sequence),
            sequences::leave_sequence_length);
    EXPECT_EQ(vt.cursor_row(), row);
    EXPECT_EQ(vt.cursor_column(), column);
    EXPECT_TRUE(whole_screen_scrolls(vt));
}

TEST_F(RegionFrames, ARepaintStartsWithTheWholeScreenAsScrollRegion) {
    scroll_once();
    forget_terminal(shown, 25, 80);  // as at a resize or a continue
    send();
    EXPECT_TRUE(whole_screen_scrolls(vt));
}

// With the region kept, the rows below it are reached by absolute moves:
// a line feed at the region's bottom would scroll it.
TEST_F(RegionFrames, RowsAroundAKeptRegionAreDrawnInPlace) {
    scroll_once();
    for (int i = 0; i < 6; ++i) {
        write_row(23, "last page row " + std::to_string(i), 0x1E);
        write_row(24, "status " + std::to_string(i), 0x0F);
        write_row(0, "banner " + std::to_string(i), 0x0F);
        write_row(1, "first page row " + std::to_string(i), 0x1E);
        send();
        scroll_window_down(1, 0, 23, 79, 1, 0x1E);
        send();
    }
}

// A terminal of 24 rows shows screen rows 1-24 on its rows 0-23: every
// move, scroll region and scroll is one row up, the banner row is never
// sent, and a scroll or blanked window that takes in the banner row is
// sent as cells (the terminal cannot scroll a row it does not show).
class ShortTerminalFrames : public ::testing::Test {
protected:
    VirtualTerminal vt{24, 80};
    void SetUp() override {
        reset_screen();
        forget_terminal(shown, 24, 80);
        set_cursor(24, 79);
        send();
    }
    std::string send() {
        size_t n = write_frame(shown, screen, frame, sizeof frame);
        vt.feed(frame, n);
        EXPECT_EQ(pagina_test::screen_difference(vt, screen.cells, screen.cursor_row, screen.cursor_column,
                                                 true, ScreenColours::ansi, 1),
                  "");
        return std::string(reinterpret_cast<const char*>(frame), n);
    }
    void write_row(int row, const std::string& text, uint8_t attr) {
        for (size_t c = 0; c < text.size() && c < 80; ++c) {
            set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(c));
            write_cells(static_cast<uint8_t>(text[c]), attr, 1);
        }
        set_cursor(24, 79);
    }
};

TEST_F(ShortTerminalFrames, ShowTheScreenFromItsSecondRow) {
    write_row(0, "the banner", 0x0F);
    for (int row = 1; row <= 23; ++row) write_row(row, "page row " + std::to_string(row), 0x1E);
    write_row(24, "the status row", 0x0F);
    std::string first = send();
    EXPECT_EQ(first.find("the banner"), std::string::npos);
    EXPECT_EQ(vt.row_text(0).substr(0, 10), "page row 1");
    EXPECT_EQ(vt.row_text(23).substr(0, 14), "the status row");
    // A Down's scroll: the terminal scrolls its rows 0-22.
    scroll_window_up(1, 0, 23, 79, 1, 0x1E);
    write_row(23, "page row 24", 0x1E);
    std::string down = send();
    EXPECT_NE(down.find("\x1b[1;23r"), std::string::npos);
    EXPECT_EQ(down.find("page row 5"), std::string::npos);
    // The banner changed: nothing is sent for it.
    write_row(0, "another banner", 0x4F);
    EXPECT_EQ(send(), "");
    // The whole screen scrolled, banner row included: sent as cells.
    scroll_window_up(0, 0, 24, 79, 2, 0x07);
    std::string whole = send();
    EXPECT_FALSE(sets_region(whole));
    // A window blanked from the banner row on.
    scroll_window_up(0, 0, 12, 79, 13, 0x30);
    EXPECT_FALSE(sets_region(send()));
    // The cursor on the banner row waits on the first row shown.
    set_cursor(0, 5);
    size_t n = write_frame(shown, screen, frame, sizeof frame);
    vt.feed(frame, n);
    EXPECT_EQ(vt.cursor_row(), 0);
    EXPECT_EQ(vt.cursor_column(), 5);
}

// With the save slot kept (on the alternate screen) no frame saves or puts
// back the cursor, and leaving the terminal does not touch the slot either.
TEST_F(ModelFrames, AKeptSaveSlotIsNeverUsed) {
    shown.keep_save_slot = true;
    forget_terminal(shown, 25, 80);
    std::string all;
    for (int i = 0; i < 6; ++i) {
        write_row(1, "row " + std::to_string(i), 0x1E);
        set_cursor(24, 79);
        all += send();
        scroll_window_up(1, 0, 23, 79, 1, 0x1E);
        set_cursor(24, 79);
        all += send();
    }
    size_t n = leave_terminal(shown, frame, sizeof frame);
    std::string leave(reinterpret_cast<const char*>(frame), n);
    shown.keep_save_slot = false;
    EXPECT_EQ(all.find("\x1b" "7"), std::string::npos);
    EXPECT_EQ(all.find("\x1b" "8"), std::string::npos);
    EXPECT_EQ(leave, "\x1b[r\x1b[0m");
}

TEST_F(ModelFrames, AnUnchangedModelSendsNothing) {
    write_row(3, "something", 0x4E);
    send();
    EXPECT_EQ(send(), "");
}

TEST_F(ModelFrames, ColoursAreSentOnlyWhenTheyChange) {
    write_row(5, std::string(80, 'x'), 0x1E);
    write_row(6, std::string(40, 'y'), 0x1E);
    std::string bytes = send();
    int count = 0;
    for (const auto& piece : pagina_test::split_output(bytes)) {
        if (piece.sequence && pagina_test::is_colour_sequence(piece.bytes)) ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST_F(ModelFrames, EveryByteInEveryAttributeShowsAsItsGlyphInItsColours) {
    for (int i = 0; i < 2000; ++i) {
        int row = i / 80, column = i % 80;
        set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
        write_cells(static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i * 7 + i / 256) % 256), 1);
    }
    set_cursor(12, 34);
    std::string bytes = send();
    // No document byte reaches the terminal as a control: outside the
    // escape sequences only CR and LF move the cursor, and the text is
    // UTF-8 with no C0 or C1 control and no DEL.
    std::string text;
    for (const auto& piece : pagina_test::split_output(bytes)) {
        if (!piece.sequence) text += piece.bytes;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') continue;
        ASSERT_GE(c, 0x20) << "control byte at " << i;
        ASSERT_NE(c, 0x7F);
        if (c == 0xC2) {
            ASSERT_LT(i + 1, text.size());
            EXPECT_GE(static_cast<unsigned char>(text[i + 1]), 0xA0) << "C1 control";
        }
    }
    EXPECT_LT(bytes.size(), frame_buffer_size);
}

TEST_F(ModelFrames, TheLargestFrameFitsTheBuffer) {
    // Every cell a three-byte glyph in a colour of its own, over a screen
    // that showed something else in every cell.
    for (int i = 0; i < 2000; ++i) {
        set_cursor(static_cast<uint8_t>(i / 80), static_cast<uint8_t>(i % 80));
        write_cells(0xB0, (i % 2) != 0 ? 0x9F : 0x70, 1);
    }
    send();
    for (int i = 0; i < 2000; ++i) {
        set_cursor(static_cast<uint8_t>(i / 80), static_cast<uint8_t>(i % 80));
        write_cells(i % 3 == 0 ? 0xDB : 0xB1, (i % 2) != 0 ? 0x70 : 0x9F, 1);
    }
    forget_terminal(shown, 25, 80);
    std::string bytes = send();
    EXPECT_LT(bytes.size(), frame_buffer_size);
}

TEST_F(ModelFrames, ARepaintBringsBackAClearedTerminal) {
    write_row(0, "header", 0x0F);
    write_row(10, "middle", 0x5A);
    send();
    vt.clear();
    forget_terminal(shown, 25, 80);
    send();
}

// Every attribute, after every other one, in both ways of sending colours,
// on a terminal with a theme: in 24-bit colour each cell shows the VGA's
// own red, green and blue whatever the theme (brown is #AA5500); with the
// ANSI colours it shows the theme's colour for the ANSI index of the PC
// colour. Bit 7 blinks and never brightens the background.
TEST(FrameWriterColours, EveryAttributeShowsInItsColoursInBothModes) {
    for (ColourMode mode : {ColourMode::ansi, ColourMode::vga_rgb}) {
        SCOPED_TRACE(mode == ColourMode::vga_rgb ? "24-bit colour" : "ANSI colours");
        VirtualTerminal vt(25, 80);
        use_a_theme(vt);
        Rgb theme[16];
        for (int i = 0; i < 16; ++i) theme[i] = {20 + i * 13, 200 - i * 11, 7 + i * 5};
        TerminalPicture picture{};
        forget_terminal(picture, 25, 80);
        picture.colours = mode;
        reset_screen();
        int failures = 0;
        for (int first = 0; first < 256 && failures < 5; ++first) {
            // Cell pairs (first, other): every change from and to it; a
            // blank every seventh cell.
            for (int i = 0; i < 2000; ++i) {
                uint8_t attr = static_cast<uint8_t>(i % 2 == 0 ? first : (i / 2 + first) % 256);
                uint8_t character = i % 7 == 3 ? uint8_t{' '} : static_cast<uint8_t>('A' + i % 26);
                screen.cells[i / 80][i % 80] = {character, attr};
            }
            vt.feed(frame, write_frame(picture, screen, frame, sizeof frame));
            for (int i = 0; i < 2000 && failures < 5; ++i) {
                int row = i / 80, column = i % 80;
                Cell cell = screen.cells[row][column];
                int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
                Rgb want_fg = mode == ColourMode::vga_rgb ? pagina_test::vga_rgb(fg)
                                                          : theme[pagina_test::ansi_index(fg)];
                Rgb want_bg = mode == ColourMode::vga_rgb ? pagina_test::vga_rgb(bg)
                                                          : theme[pagina_test::ansi_index(bg)];
                bool blank = cell.character == ' ';
                bool right = vt.background_rgb(row, column) == want_bg &&
                             (blank || (vt.foreground_rgb(row, column) == want_fg &&
                                        vt.blink(row, column) == ((cell.attr & 0x80) != 0)));
                if (!right) {
                    ++failures;
                    ADD_FAILURE() << "attr " << std::hex << int(cell.attr) << " at (" << std::dec
                                  << row << "," << column << ")";
                }
            }
        }
    }
    EXPECT_EQ(pagina_test::vga_rgb(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
}

// The 24-bit mode is chosen from COLORTERM as terminals set it.
TEST(FrameWriterColours, TwentyFourBitColourWhereColortermSaysSo) {
    struct Case {
        const char* colorterm;
        ColourMode mode;
    };
    const Case cases[] = {{"truecolor", ColourMode::vga_rgb}, {"24bit", ColourMode::vga_rgb},
                          {nullptr, ColourMode::ansi},        {"", ColourMode::ansi},
                          {"yes", ColourMode::ansi},          {"truecolour", ColourMode::ansi},
                          {"truecolor2", ColourMode::ansi}};
    for (const Case& c : cases) {
        EXPECT_EQ(sequences::colour_mode_for(c.colorterm), c.mode)
            << (c.colorterm == nullptr ? "(not set)" : c.colorterm);
    }
}

TEST(FrameWriterColours, PcAttributesBecomeTwentyFourBitColours) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
        {0x6E, "\x1b[0;38;2;255;255;85;48;2;170;85;0m"},     // yellow on brown
        {0xF1, "\x1b[0;5;38;2;0;0;170;48;2;170;170;170m"},   // blinking blue on grey
    };
    for (const Case& c : cases) {
        uint8_t bytes[attribute_sequence_size];
        size_t n = attribute_sequence(c.attr, bytes, ColourMode::vga_rgb);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), c.sgr) << std::hex << int(c.attr);
    }
}

TEST(FrameWriterColours, PcAttributesBecomeExplicitAnsiColours) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"},   // light grey on black
        {0x0F, "\x1b[0;97;40m"},   // white (bright) on black
        {0x70, "\x1b[0;30;47m"},   // black on grey
        {0x1E, "\x1b[0;93;44m"},   // yellow (bright brown) on blue
        {0x4C, "\x1b[0;91;41m"},   // light red on red
        {0x62, "\x1b[0;32;43m"},   // green on brown
        {0x35, "\x1b[0;35;46m"},   // magenta on cyan
        {0x08, "\x1b[0;90;40m"},   // dark grey
        {0x8F, "\x1b[0;5;97;40m"}, // blinking white
        {0xF1, "\x1b[0;5;34;47m"}, // blinking blue on grey
    };
    for (const Case& c : cases) {
        uint8_t bytes[attribute_sequence_size];
        size_t n = attribute_sequence(c.attr, bytes);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), c.sgr) << std::hex << int(c.attr);
    }
}

}  // namespace
