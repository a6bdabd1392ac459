// The anchor jump: the marker state machine (escaped tildes, '~#~#1', a CR
// ending the search in a line), the cyclic order from column_offset + 1,
// column_offset set to the marker's position, and F10 seeking '0'.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
// One jump: the lines of the document, the keys pressed, and the place where the page must then
// stand.
struct AnchorCase {
    const char* name;
    std::vector<std::string> lines;
    Script keys;
    // Both numbers count from one: top_line + 1 in four digits and column_offset + 1 in three, so
    // top_line 2 with column_offset 2 reads "Row=0003,Col=003".
    const char* position;
};

class AnchorCases : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorCases, PageEndsAt) {
    const AnchorCase& c = GetParam();
    ViewerRun run = run_viewer_with(make_image_lines(c.lines), c.keys);
    EXPECT_EQ(run.after_keys().position(), c.position);
}

// Puts the given line, counted from one, at the top through the go-to-line prompt, so go_to(5)
// leaves top_line 4. The script is returned by value, and a case appends the keys that follow.
Script go_to(int line) {
    return Script{} << "n" << std::to_string(line) << keys::enter;
}

// Col tells which tilde was taken. In "x~~~#1y" bytes 1 and 2 are an escaped pair, so the marker
// starts at byte 3 and Col is 004; in "ab~#~#1cd" the tilde at byte 4 starts the marker afresh and
// gives Col=005. One Right adds 20 to column_offset, so FirstPassFromColumnOffsetPlusOne starts at
// byte 21, passes the marker at byte 20 and stops at byte 28. Col shows the last three digits:
// byte 32767 is column 32768 and reads 768. A miss keeps the page, here Row=0001,Col=001.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorCases,
    ::testing::Values(
        AnchorCase{"MarkerFound", {"top", "x", "ab~#1cd"}, {keys::f(1)}, "Row=0003,Col=003"},
        AnchorCase{"EscapedTildeIsNoMarker", {"top", "x~~#1y"}, {keys::f(1)}, "Row=0001,Col=001"},
        AnchorCase{"EscapedTildeThenMarker", {"top", "x~~~#1y"}, {keys::f(1)}, "Row=0002,Col=004"},
        AnchorCase{"MarkerSignTwice", {"top", "ab~#~#1cd"}, {keys::f(1)}, "Row=0002,Col=005"},
        // The renderer hides "~#2" here; the search reads "~~" and passes it.
        AnchorCase{"MarkerAfterATildeNamedMarkerIsEscaped", {"top", "~#~~#2y"}, {keys::f(2)},
                   "Row=0001,Col=001"},
        AnchorCase{"MarkerOfAnotherNamePassedOver", {"top", "~#2~#1"}, {keys::f(1)},
                   "Row=0002,Col=004"},
        AnchorCase{"ColourCodePassedOver", {"top", "~1F~#1"}, {keys::f(1)}, "Row=0002,Col=004"},
        AnchorCase{"TildeSignThenCrIsNoMarker", {"top", "abc~#", "1 on the next line", "x"},
                   {keys::f(1)}, "Row=0001,Col=001"},
        AnchorCase{"TildeThenCrIsNoMarker", {"top", "abc~", "#1 on the next line"}, {keys::f(1)},
                   "Row=0001,Col=001"},
        AnchorCase{"SearchGoesOnAfterATildeSignAndCr", {"top", "abc~#", "1x", "~#1"},
                   {keys::f(1)}, "Row=0004,Col=001"},
        AnchorCase{"F10SeeksZero", {"top", "~#1", "~#:", "~#0"}, {keys::f(10)},
                   "Row=0004,Col=001"},
        AnchorCase{"F10DoesNotSeekColon", {"top", "~#:"}, {keys::f(10)}, "Row=0001,Col=001"},
        AnchorCase{"F9SeeksNine", {"top", "~#8", "~#9"}, {keys::f(9)}, "Row=0003,Col=001"},
        AnchorCase{"NonDigitNameNeverReached", {"top", "~#a", "~#A", "~# "},
                   Script{keys::f(1), keys::f(2), keys::f(10)}, "Row=0001,Col=001"},
        AnchorCase{"NoMarkers", {"top", "plain", "text"}, {keys::f(1)}, "Row=0001,Col=001"},
        AnchorCase{"TwoMarkersOnALine", {"top", "a~#1bbb~#1cc"}, {keys::f(1), keys::f(1)},
                   "Row=0002,Col=008"},
        AnchorCase{"WrapsAroundToTheFirst", {"top", "~#1a", "x", "~#1b", "y"},
                   {keys::f(1), keys::f(1), keys::f(1)}, "Row=0002,Col=001"},
        AnchorCase{"MarkerOnLineZeroFoundByWrapping", {"~#1first", "x", "y"},
                   Script{keys::down} << keys::f(1), "Row=0001,Col=001"},
        AnchorCase{"OnlyMarkerReachedAgain", {"top", "x", "~#1only"}, {keys::f(1), keys::f(1)},
                   "Row=0003,Col=001"},
        // top_line 4 (line 5), column_offset 0: the marker at byte 0 is
        // passed over and reached only after line 2's.
        AnchorCase{"MarkerAtColumnOffsetReachedLast", {"top", "~#1early", "x", "y", "~#1here"},
                   go_to(5) << keys::f(1), "Row=0002,Col=001"},
        AnchorCase{"MarkerAtColumnOffsetAloneReachedAgain", {"top", "x", "y", "z", "~#1here"},
                   go_to(5) << keys::f(1), "Row=0005,Col=001"},
        AnchorCase{"FirstPassFromColumnOffsetPlusOne",
                   {"top", std::string(20, '.') + "~#1" + std::string(5, '.') + "~#1", "~#1"},
                   go_to(2) << keys::right << keys::f(1), "Row=0002,Col=029"},
        AnchorCase{"TopLineReadWholeAtTheEnd", {"top", "abc~#1" + std::string(30, '.'), "x"},
                   go_to(2) << keys::right << keys::f(1), "Row=0002,Col=004"},
        AnchorCase{"ColumnOffsetBeyondTheLine", {"top", "~#1x", "~#1y"},
                   go_to(2) << keys::right << keys::f(1), "Row=0003,Col=001"},
        AnchorCase{"TopLineBeyondTheDocument", {"top", "x", "~#1"},
                   go_to(4) << keys::f(1), "Row=0003,Col=001"},
        // column_offset is signed 16-bit: a marker further than 32767 bytes
        // into its line is passed over, and the next one is reached.
        AnchorCase{"MarkerBeyondTheLargestColumnPassedOver",
                   {"top", std::string(40000, '.') + "~#1", "~#1next"}, {keys::f(1)},
                   "Row=0003,Col=001"},
        AnchorCase{"MarkerAtTheLargestColumnReached",
                   {"top", std::string(32767, '.') + "~#1", "~#1next"}, {keys::f(1)},
                   "Row=0002,Col=768"}),
    CaseName());

TEST(AnchorJump, MarkerLineStartsAtTheLeftEdge) {
    // column_offset becomes the marker's position: every row of the page is
    // shifted by those bytes; the marker itself takes no cell.
    auto doc = make_image_lines({"top", "0123456789abcdef", "intro text~#1after", "0123456789abcdef",
                                 "short"});
    ViewerRun run = run_viewer_with(doc, {keys::f(1)});
    const Snapshot& shot = run.after_keys();
    // The marker follows the ten bytes of "intro text", so column_offset is 10 and Col reads 011.
    EXPECT_EQ(shot.position(), "Row=0003,Col=011");
    EXPECT_EQ(shot.text(1, 0, 6), "after ");
    // Bytes 10 to 15 of the sixteen are left, and the space after them shows that the row is
    // cleared behind the text.
    EXPECT_EQ(shot.text(2, 0, 7), "abcdef ");
    // "short" has 5 bytes, fewer than the 10 that are skipped, so nothing of it is left to show.
    EXPECT_TRUE(blank(shot, 3, 0x07));
}

TEST(AnchorJump, TopLineIsNotBoundedToTheLastFullPage) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("Line " + std::to_string(i));
    lines[28] = "~#3Line 29";
    ViewerRun run = run_viewer_with(make_image_lines(lines), {keys::f(3)});
    const Snapshot& shot = run.after_keys();
    EXPECT_EQ(shot.position(), "Row=0029,Col=001");
    EXPECT_TRUE(shows(shot, 1, 0, "Line 29", 0x07));
    EXPECT_TRUE(shows(shot, 2, 0, "Line 30", 0x07));
    for (int row = 3; row <= 23; ++row) EXPECT_TRUE(blank(shot, row, 0x07)) << row;
}

TEST(AnchorJump, MarkerAtTheDocumentsStartHasNoBaseColour) {
    ViewerRun run = run_viewer_with(make_image_lines({"~#1~1Ehello", "x"}), {keys::down, keys::f(1)});
    // Frame 0 is the page before the first key. Row 3 lies below the two lines, and its cells are
    // 0x07 and not 0x1E, although ~1E comes right after the marker.
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(blank(first, 3, 0x07));
    EXPECT_EQ(run.after_keys().position(), "Row=0001,Col=001");
}

TEST(AnchorJump, EveryOutcomeRedrawsEverything) {
    auto doc = make_image_lines({"top", "~#1"});
    // F1 finds its marker and F2 has none, so both the jump and the miss are covered.
    for (int key : {1, 2}) {
        // The scribble fills the screen beforehand, so a row that the jump did not write would
        // still hold it.
        ViewerRun run = run_viewer_with(doc, {keys::scribble, keys::f(key)});
        for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << key;
    }
}
}  // namespace
