// The screen's difference from what a build last showed: the changed runs
// of a row, the scrolls a shown screen can follow, and the shadow moved as
// a scroll moves the model.
#include "console/screen_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_model.h"

namespace {
// Shared by all tests here, like the model in screen; the fixture sets both afresh before each
// test.
ScreenShadow shadow;

// The shadow showing what the model shows.
void show_model() {
    // Copies the model over the shadow, so no cell differs until a test changes one of them. The
    // scroll log in the model is not touched.
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            shadow.cells[row][column] = screen.cells[row][column];
        }
    }
    shadow.known = true;
    shadow.top_row = 0;
}

// Changes the model alone, which makes the text a difference from the shadow. There is no wrapping
// or bounds check: the text must end within the row.
void write_text(int row, int column, const char* text, uint8_t attr = 0x07) {
    for (; *text != 0; ++text, ++column) screen.cells[row][column] = {static_cast<uint8_t>(*text), attr};
}

std::string row_text(const Cell (&row)[screen_columns], int from, int length) {
    std::string text;
    for (int column = from; column < from + length; ++column) {
        text += static_cast<char>(row[column].character);
    }
    return text;
}

// Flattens the runs into column, length pairs, so {0, 2, 10, 2} means two cells from column 0 and
// two from column 10. An empty list means that nothing has to be drawn.
std::vector<int> runs_of(int row, CellsMatch match = same_cells) {
    CellRun runs[most_runs_in_row];
    int count = changed_runs(shadow, screen, row, match, runs);
    std::vector<int> flat;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(runs[i].row, row);
        flat.push_back(runs[i].column);
        flat.push_back(runs[i].length);
    }
    return flat;
}

class ScreenDiff : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the shadow is copied from the model, so the model has to be reset
        // first.
        reset_screen();
        show_model();
    }
};

TEST_F(ScreenDiff, ChangedCellsAreRunsOfTheirRowLeftToRight) {
    write_text(3, 0, "ab");
    write_text(3, 10, "c");
    screen.cells[3][11].attr = 0x1F;  // the attribute alone changed
    write_text(3, 78, "yz");
    // Column 10 changed its character and column 11 just its attribute, yet they are neighbours
    // and form one run. The last run takes in columns 78 and 79, the end of the row.
    EXPECT_EQ(runs_of(3), (std::vector<int>{0, 2, 10, 2, 78, 2}));
    EXPECT_EQ(runs_of(4), std::vector<int>{});
}

TEST_F(ScreenDiff, EveryOtherCellChangedFillsTheLongestList) {
    // Columns 0, 2, up to 78 give 40 runs of one cell, the most a row of 80 can hold, since two
    // runs need an unchanged cell between them.
    for (int column = 0; column < screen_columns; column += 2) write_text(7, column, "x");
    std::vector<int> runs = runs_of(7);
    ASSERT_EQ(runs.size(), static_cast<size_t>(2 * most_runs_in_row));
    EXPECT_EQ(runs[2 * most_runs_in_row - 2], 78);
}

TEST_F(ScreenDiff, AShadowNotKnownIsOneRunARowAndRowsNotShownHaveNone) {
    // The screen is shown from row 1 on and its contents count as unknown. Whole rows are then
    // reported although model and shadow still hold equal cells.
    forget_shadow(shadow, 1);
    EXPECT_EQ(runs_of(0), std::vector<int>{});
    EXPECT_EQ(runs_of(1), (std::vector<int>{0, screen_columns}));
    EXPECT_EQ(runs_of(24), (std::vector<int>{0, screen_columns}));
}

TEST_F(ScreenDiff, TheBuildsWayOfMatchingDecides) {
    screen.cells[5][4].attr = 0x0F;  // a blank with another foreground
    auto by_background = [](Cell shown, Cell wanted) {
        // The mask keeps the background bits: 0x0F and 0x07 both give 0, so a blank that differs
        // just in its foreground needs no drawing.
        return shown.character == wanted.character && (shown.attr & 0x70) == (wanted.attr & 0x70);
    };
    EXPECT_EQ(runs_of(5), (std::vector<int>{4, 1}));
    EXPECT_EQ(runs_of(5, by_background), std::vector<int>{});
}

TEST_F(ScreenDiff, TheShadowFollowsAScrollAsTheModelMovedAndFillsTheFreedRows) {
    for (int row = 0; row < screen_rows; ++row) {
        // Rows 0 to 24 are marked A to Y in their first column, so that column read downwards
        // tells where each row went.
        screen.cells[row][0].character = static_cast<uint8_t>('A' + row);
    }
    show_model();
    const Cell freed{' ', 0x1E};
    struct Case {
        ScrollRecord scroll;
        const char* first_column;  // of rows 0-24 afterwards
    };
    // In the first case rows 1 to 23 move up by one: B is lost, C to X move up, row 23 is freed
    // and Y stays. In the second they move down by two: rows 1 and 2 are freed, and W and X are
    // lost.
    const Case cases[] = {
        {{1, 0, 23, 79, 1, true}, "ACDEFGHIJKLMNOPQRSTUVWX Y"},
        {{1, 0, 23, 79, 2, false}, "A  BCDEFGHIJKLMNOPQRSTUVY"},
        {{0, 0, 24, 79, 3, true}, "DEFGHIJKLMNOPQRSTUVWXY   "},
    };
    for (const Case& c : cases) {
        // follow_scroll changes the shadow and not the model, so copying the model again undoes
        // the case before.
        show_model();
        follow_scroll(shadow, c.scroll, freed);
        std::string column;
        for (int row = 0; row < screen_rows; ++row) {
            column += static_cast<char>(shadow.cells[row][0].character);
        }
        EXPECT_EQ(column, c.first_column);
        // A scroll up frees rows at the bottom of its window, a scroll down at the top. Column 79
        // is checked because the right edge belongs to the window.
        int freed_row = c.scroll.up ? c.scroll.bottom : c.scroll.top;
        EXPECT_EQ(shadow.cells[freed_row][79].attr, 0x1E);
        EXPECT_EQ(row_text(shadow.cells[freed_row], 0, 3), "   ");
    }
}

TEST_F(ScreenDiff, AScrollMovesOnlyTheCellsOfItsWindow) {
    write_text(10, 0, "left  right");
    write_text(11, 0, "under");
    show_model();
    // The window starts at column 6, where "right" begins. The blanks of row 11 move over it,
    // while "left" and "under" lie outside and stay.
    follow_scroll(shadow, {10, 6, 11, 79, 1, true}, Cell{' ', 0x07});
    EXPECT_EQ(row_text(shadow.cells[10], 0, 11), "left       ");
    EXPECT_EQ(row_text(shadow.cells[11], 0, 5), "under");
}

TEST_F(ScreenDiff, TheShownScreenFollowsALogOnlyOfWholeRowsMovedOnRowsShown) {
    struct Case {
        const char* name;
        ScrollRecord scrolls[3];
        int count;
        bool overflowed;
        uint8_t top_row;
        bool followed;
    };
    // A log is followed when it holds a scroll, has not overflowed, and each scroll spans the full
    // width, starts at or below the first shown row and moves fewer rows than its window has. One
    // scroll that breaks this spoils the whole log: 23 rows moved in rows 1 to 23 leave nothing to
    // move.
    const Case cases[] = {
        {"no scroll", {}, 0, false, 0, false},
        {"a page line up", {{1, 0, 23, 79, 1, true}}, 1, false, 0, true},
        {"lines down and up", {{1, 0, 23, 79, 1, false}, {1, 0, 23, 79, 2, true}}, 2, false, 0, true},
        {"the page blanked", {{1, 0, 23, 79, 23, true}}, 1, false, 0, false},
        {"a line, then the page blanked",
         {{1, 0, 23, 79, 1, true}, {1, 0, 23, 79, 23, false}}, 2, false, 0, false},
        {"part of the width", {{1, 10, 23, 79, 1, true}}, 1, false, 0, false},
        {"the banner row, not shown", {{0, 0, 23, 79, 1, true}}, 1, false, 1, false},
        {"the page, banner not shown", {{1, 0, 23, 79, 1, true}}, 1, false, 1, true},
        {"more than the log holds", {{1, 0, 23, 79, 1, true}}, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        screen.scroll_count = static_cast<uint8_t>(c.count);
        for (int i = 0; i < c.count; ++i) screen.scroll_log[i] = c.scrolls[i];
        screen.scroll_overflowed = c.overflowed;
        shadow.top_row = c.top_row;
        EXPECT_EQ(scrolls_can_be_followed(shadow, screen), c.followed) << c.name;
        // Taking the log empties it and clears the overflow mark, so each case ends as "no scroll"
        // does.
        take_scroll_log(screen);
        EXPECT_FALSE(scrolls_can_be_followed(shadow, screen)) << c.name << ", log taken";
        EXPECT_FALSE(screen.scroll_overflowed) << c.name;
    }
}

TEST_F(ScreenDiff, TheLastWholeWidthWindowBlankedIsFound) {
    int top = -1, bottom = -1;
    EXPECT_FALSE(last_blanked_window(shadow, screen, top, bottom));
    // A window counts as blanked when the scroll moves all of its rows. Entry 0 moves 23 of 23 and
    // entry 1 just 1 of 23. Entry 2 moves the one row it has, so it is the last that qualifies;
    // entry 3 starts at column 5.
    screen.scroll_log[0] = {1, 0, 23, 79, 23, true};
    screen.scroll_log[1] = {1, 0, 23, 79, 1, true};
    screen.scroll_log[2] = {24, 0, 24, 79, 1, false};
    screen.scroll_log[3] = {2, 5, 20, 79, 19, false};  // not the whole width
    screen.scroll_count = 4;
    ASSERT_TRUE(last_blanked_window(shadow, screen, top, bottom));
    EXPECT_EQ(top, 24);
    EXPECT_EQ(bottom, 24);
    shadow.top_row = 1;
    // Row 0 lies above the first shown row, so this entry is passed over and the search goes back
    // to entry 0, rows 1 to 23.
    screen.scroll_log[2] = {0, 0, 0, 79, 1, true};  // the banner, not shown
    ASSERT_TRUE(last_blanked_window(shadow, screen, top, bottom));
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 23);
}
}  // namespace
