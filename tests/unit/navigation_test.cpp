// The eight movement keys: their bounds, what each draws (a full redraw, a
// one-row scroll and one line, the status row alone, or nothing), and how
// they treat a top line that a jump left below the last full page.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
// ---- top_line bounds ----

struct BoundCase {
    const char* name;
    int lines;
    // The whole key sequence belongs to the case, because some cases must first reach a page below
    // the last full one.
    Script keys;
    const char* position;
    const char* row1;  // the start of row 1, or "" for a blank row
};

class TopLineBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(TopLineBounds, KeepTheLastFullPage) {
    const BoundCase& c = GetParam();
    // Only the state after the last key is checked, so the expected position is the result of the
    // whole sequence.
    ViewerRun run = run_viewer_with(numbered_lines(c.lines), c.keys);
    const Snapshot& shot = run.after_keys();
    EXPECT_EQ(shot.position(), c.position);
    std::string row1 = c.row1;
    if (row1.empty()) {
        EXPECT_TRUE(blank(shot, 1, 0x07));
    } else {
        EXPECT_EQ(shot.text(1, 0, static_cast<int>(row1.size()) + 1), row1 + " ");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopLineBounds,
    ::testing::Values(
        // 30 lines, entry_count 31: the last full page starts at line 8.
        BoundCase{"PgDnFromTheTop", 30, {keys::page_down}, "Row=0008,Col=001", "Line 8"},
        BoundCase{"PgDnTwiceStays", 30, {keys::page_down, keys::page_down}, "Row=0008,Col=001",
                  "Line 8"},
        BoundCase{"PgUpFromTheLastPage", 30, {keys::page_down, keys::page_up}, "Row=0001,Col=001",
                  "Line 1"},
        BoundCase{"End", 30, {keys::end}, "Row=0008,Col=001", "Line 8"},
        BoundCase{"DownStopsAtTheLastFullPage", 30, Script{}.repeat(keys::down, 12),
                  "Row=0008,Col=001", "Line 8"},
        BoundCase{"UpStopsAtTheTop", 30, {keys::down, keys::up, keys::up, keys::up},
                  "Row=0001,Col=001", "Line 1"},
        BoundCase{"PgDnByTwentyTwo", 100, {keys::page_down, keys::page_down}, "Row=0045,Col=001",
                  "Line 45"},
        BoundCase{"PgUpByTwentyTwo", 100, {keys::end, keys::page_up}, "Row=0056,Col=001",
                  "Line 56"},
        BoundCase{"EndWith24Lines", 24, {keys::end}, "Row=0002,Col=001", "Line 2"},
        // 23 lines or fewer: every bound is line 1.
        BoundCase{"EndWith23Lines", 23, {keys::end}, "Row=0001,Col=001", "Line 1"},
        BoundCase{"PgDnWith23Lines", 23, {keys::page_down}, "Row=0001,Col=001", "Line 1"},
        BoundCase{"DownWith23Lines", 23, {keys::down, keys::down}, "Row=0001,Col=001", "Line 1"},
        BoundCase{"EndWithOneLine", 1, {keys::end, keys::page_down}, "Row=0001,Col=001", "Line 1"},
        // Go to line leaves top_line below the last full page.
        BoundCase{"DownBelowTheLastPageStays", 30, Script{} << "n" << "28" << keys::enter
                                                            << keys::down,
                  "Row=0028,Col=001", "Line 28"},
        BoundCase{"UpBelowTheLastPageMoves", 30, Script{} << "n" << "28" << keys::enter
                                                          << keys::up,
                  "Row=0027,Col=001", "Line 27"},
        BoundCase{"PgDnBringsBackTheLastFullPage", 30, Script{} << "n" << "28" << keys::enter
                                                                << keys::page_down,
                  "Row=0008,Col=001", "Line 8"},
        BoundCase{"PgUpBelowTheLastPage", 30, Script{} << "n" << "28" << keys::enter
                                                       << keys::page_up,
                  "Row=0006,Col=001", "Line 6"},
        BoundCase{"UpFromTheBlankPage", 30, Script{} << "n" << "31" << keys::enter << keys::up,
                  "Row=0030,Col=001", "Line 30"},
        BoundCase{"DownOnTheBlankPage", 30, Script{} << "n" << "31" << keys::enter << keys::down,
                  "Row=0031,Col=001", ""},
        BoundCase{"EndFromTheBlankPage", 30, Script{} << "n" << "31" << keys::enter << keys::end,
                  "Row=0008,Col=001", "Line 8"},
        // Find and the anchor jump leave top_line there too.
        BoundCase{"DownAfterFindNearTheEnd", 30, Script{} << "f" << "line 29" << keys::enter
                                                          << keys::down,
                  "Row=0029,Col=001", "Line 29"},
        BoundCase{"HomeFromAnywhere", 30, Script{} << "n" << "28" << keys::enter << keys::right
                                                   << keys::home,
                  "Row=0001,Col=001", "Line 1"}),
    CaseName());

TEST(TopLineBounds, DownAfterAnAnchorJumpNearTheEndStays) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("Line " + std::to_string(i));
    lines[28] = "~#1Line 29";
    ViewerRun run = run_viewer_with(make_image_lines(lines), {keys::f(1), keys::down, keys::up});
    EXPECT_EQ(run.frames.at(1).position(), "Row=0029,Col=001");
    EXPECT_EQ(run.frames.at(2).position(), "Row=0029,Col=001");
    EXPECT_EQ(run.after_keys().position(), "Row=0028,Col=001");
}

// ---- column_offset bounds ----

TEST(ColumnOffset, RightStopsAt1020AndLeftAt0) {
    // A line whose byte 1020 starts a word: the page shows it at column 0
    // once column_offset is 1020.
    std::string line = std::string(1000, '.') + "twenty bytes before." + "EDGE" + std::string(30, '-');
    // Each Right adds 20, so 51 presses reach 1020 and the other nine must change nothing. Each
    // key adds a frame, so a frame's number is the count of keys pressed: 60 is the last Right, 61
    // the first Left.
    ViewerRun run = run_viewer_with(make_image_lines({line}), Script{}
                                                                 .repeat(keys::right, 60)
                                                                 .repeat(keys::left, 1)
                                                                 .repeat(keys::left, 60));
    const Snapshot& at_ceiling = run.frames.at(60);
    // The status row shows column_offset plus one in three digits, so 1021 appears as 021. That
    // looks the same as an offset of 20, which is why the text of the row is checked too.
    EXPECT_EQ(at_ceiling.position(), "Row=0001,Col=021");
    EXPECT_EQ(at_ceiling.text(1, 0, 6), "EDGE--");
    EXPECT_EQ(run.frames.at(51).text(1, 0, 6), "EDGE--");  // 51 presses reach 1020
    EXPECT_EQ(run.frames.at(50).text(1, 0, 6), "twenty");  // 50 presses: 1000
    // One Left goes from 1020 to 1000, where the 20 bytes before EDGE begin. Fifty more reach 0
    // and the last ten must stay there.
    const Snapshot& one_left = run.frames.at(61);
    EXPECT_EQ(one_left.text(1, 0, 24), "twenty bytes before.EDGE");
    const Snapshot& home_column = run.after_keys();
    EXPECT_EQ(home_column.position(), "Row=0001,Col=001");
    EXPECT_EQ(home_column.text(1, 0, 3), "...");
}

TEST(ColumnOffset, LeftBelowTwentyGivesZero) {
    // The anchor jump leaves column_offset 7.
    ViewerRun run = run_viewer_with(make_image_lines({"top", "abcdefg~#1marker"}),
                                    {keys::f(1), keys::left});
    // Seven bytes stand before the marker, so the offset is 7 and the column shown is 8. Left
    // would give 7 - 20, below zero, and must stop at 0.
    EXPECT_EQ(run.frames.at(1).position(), "Row=0002,Col=008");
    EXPECT_EQ(run.after_keys().position(), "Row=0002,Col=001");
    // With the offset at 0 the whole line shows, and the marker between "abcdefg" and "marker"
    // takes no cell.
    EXPECT_EQ(run.after_keys().text(1, 0, 13), "abcdefgmarker");
    EXPECT_EQ(run.frames.at(1).text(1, 0, 7), "marker ");
}

TEST(ColumnOffset, RightFromAnAnchorFarIntoALineComesDownTo1020) {
    // The marker follows 1500 bytes, so the jump sets an offset above the 1020 that Right allows.
    // Right then lowers it to 1020 instead of adding 20: a step to the right that moves the page
    // left.
    std::string line = std::string(1500, 'x') + "~#1";
    ViewerRun run = run_viewer_with(make_image_lines({"top", line}), {keys::f(1), keys::right});
    EXPECT_EQ(run.frames.at(1).position(), "Row=0002,Col=501");  // 1,501
    EXPECT_EQ(run.after_keys().position(), "Row=0002,Col=021");  // 1,021
}

// ---- what each key draws ----

TEST(WhatKeysDraw, PgUpAtTheTopDrawsNothing) {
    // Not even the status row is drawn. This differs from PgDn and Down, which still draw
    // something when they cannot move.
    ViewerRun run = run_viewer_with(numbered_lines(30), {keys::scribble, keys::page_up});
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(holds_scribble_of(run.after_keys(), row, row));
}

TEST(WhatKeysDraw, UpAtTheTopDrawsNothing) {
    ViewerRun run = run_viewer_with(numbered_lines(30), {keys::scribble, keys::up});
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(holds_scribble_of(run.after_keys(), row, row));
}

TEST(WhatKeysDraw, PgDnThatCannotMoveStillRedrawsEverything) {
    ViewerRun run = run_viewer_with(numbered_lines(30),
                                    {keys::page_down, keys::scribble, keys::page_down});
    const Snapshot& shot = run.after_keys();
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(shot, row)) << row;
    EXPECT_TRUE(shows(shot, 1, 0, "Line 8", 0x07));
    EXPECT_TRUE(shows(shot, 23, 0, "Line 30", 0x07));
    EXPECT_EQ(shot.position(), "Row=0008,Col=001");
}

struct FullRedrawCase {
    const char* name;
    Key key;
};

class FullRedrawKeys : public ::testing::TestWithParam<FullRedrawCase> {};

TEST_P(FullRedrawKeys, RedrawEveryRow) {
    // From line 3, column 21 of a 100-line document with short lines: every
    // key here ends in a full redraw; rows left blank are cleared, not kept.
    ViewerRun run = run_viewer_with(numbered_lines(100), {keys::down, keys::down, keys::right,
                                                         keys::scribble, GetParam().key});
    // Most cells of these short lines are blank, so a redraw that wrote only the text would leave
    // scribble behind and fail here.
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, FullRedrawKeys,
                         ::testing::Values(FullRedrawCase{"Left", keys::left},
                                           FullRedrawCase{"Right", keys::right},
                                           FullRedrawCase{"Home", keys::home},
                                           FullRedrawCase{"End", keys::end},
                                           FullRedrawCase{"PgUp", keys::page_up},
                                           FullRedrawCase{"PgDn", keys::page_down}),
                         CaseName());

TEST(WhatKeysDraw, DownScrollsOneRowAndDrawsOneLine) {
    // The scribble stands in for the old page, so the check can tell rows that were moved from
    // rows that were drawn anew.
    ViewerRun run = run_viewer_with(numbered_lines(30), {keys::scribble, keys::down});
    const Snapshot& shot = run.after_keys();
    EXPECT_TRUE(holds_scribble_of(shot, 0, 0));  // the header row is not drawn
    // After a scroll up by one, each row from 1 to 22 holds what was in the row below it. Text
    // drawn again there would have replaced the scribble.
    for (int row = 1; row <= 22; ++row) EXPECT_TRUE(holds_scribble_of(shot, row, row + 1)) << row;
    EXPECT_TRUE(shows(shot, 23, 0, "Line 24", 0x07));
    EXPECT_TRUE(blank(shot, 23, 0x07, 7));
    EXPECT_TRUE(redrawn(shot, 24));
    EXPECT_EQ(shot.position(), "Row=0002,Col=001");
    // The cursor rests in the last cell of the status row.
    EXPECT_EQ(shot.cursor_row, 24);
    EXPECT_EQ(shot.cursor_column, 79);
}

TEST(WhatKeysDraw, UpScrollsOneRowAndDrawsOneLine) {
    ViewerRun run = run_viewer_with(numbered_lines(30), {keys::down, keys::scribble, keys::up});
    const Snapshot& shot = run.after_keys();
    EXPECT_TRUE(holds_scribble_of(shot, 0, 0));
    EXPECT_TRUE(shows(shot, 1, 0, "Line 1", 0x07));
    EXPECT_TRUE(blank(shot, 1, 0x07, 6));
    // This mirrors Down: each row from 2 to 23 holds what was in the row above it, and only row 1
    // is drawn as a new line.
    for (int row = 2; row <= 23; ++row) EXPECT_TRUE(holds_scribble_of(shot, row, row - 1)) << row;
    EXPECT_EQ(shot.position(), "Row=0001,Col=001");
}

TEST(WhatKeysDraw, DownThatCannotMoveDrawsOnlyTheStatusRow) {
    // All 23 lines fit on the page, so the top line has nowhere to go. Down still draws the status
    // row, where Up at the top draws nothing.
    ViewerRun run = run_viewer_with(numbered_lines(23), {keys::scribble, keys::down});
    const Snapshot& shot = run.after_keys();
    for (int row = 0; row <= 23; ++row) EXPECT_TRUE(holds_scribble_of(shot, row, row)) << row;
    EXPECT_TRUE(redrawn(shot, 24));
    EXPECT_EQ(shot.position(), "Row=0001,Col=001");
}

TEST(WhatKeysDraw, DownAtTheLastFullPageDrawsOnlyTheStatusRow) {
    ViewerRun run = run_viewer_with(numbered_lines(30), {keys::end, keys::scribble, keys::down});
    const Snapshot& shot = run.after_keys();
    for (int row = 0; row <= 23; ++row) EXPECT_TRUE(holds_scribble_of(shot, row, row)) << row;
    EXPECT_EQ(shot.position(), "Row=0008,Col=001");
}

TEST(WhatKeysDraw, LineBroughtInIsShiftedLikeTheOthers) {
    // With column_offset 40 the new line shows from its 41st byte; a line of
    // 40 bytes or fewer leaves the new row blank in the fill attribute.
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) {
        std::string number = std::to_string(i);
        // Forty dots come before each label, so with column_offset 40 the label starts at column
        // 0. A line brought in without the shift would show dots instead.
        lines.push_back(std::string(40, '.') + "L" + number);
    }
    lines[23] = std::string(40, '.');  // line 24: exactly 40 bytes
    lines[0] = std::string(39, '.');   // line 1: 39 bytes
    ViewerRun run = run_viewer_with(make_image_lines(lines),
                                    {keys::right, keys::right, keys::down, keys::down, keys::up,
                                     keys::up});
    const Snapshot& first_down = run.frames.at(3);
    EXPECT_TRUE(blank(first_down, 23, 0x07));
    EXPECT_EQ(first_down.text(22, 0, 4), "L23 ");
    const Snapshot& second_down = run.frames.at(4);
    EXPECT_EQ(second_down.text(23, 0, 4), "L25 ");
    EXPECT_TRUE(blank(second_down, 22, 0x07));
    EXPECT_EQ(run.frames.at(5).text(1, 0, 3), "L2 ");
    const Snapshot& back_at_top = run.after_keys();
    EXPECT_TRUE(blank(back_at_top, 1, 0x07));
    EXPECT_EQ(back_at_top.text(2, 0, 3), "L2 ");
    EXPECT_EQ(back_at_top.position(), "Row=0001,Col=041");
}
}  // namespace
