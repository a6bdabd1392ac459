/*
 * Runs the viewer on small documents with scripted keys and checks the text screen at both ends of
 * a run. The opening test sends no keys and reads the first frame; the quitting tests send Esc
 * last and read the final screen. Rows count from 0: the banner is row 0, the page rows 1 to 23,
 * the status row 24.
 */
#include <gtest/gtest.h>

#include "support/scripted_console.h"
#include "support/test_document.h"

TEST(Startup, FirstFrameShowsBannerPageAndStatus) {
    ViewerRun run = run_viewer_with(numbered_lines(30), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_EQ(first.row_text(0).substr(1, 11), "Test banner");
    EXPECT_EQ(first.attr(0, 5), 0x0F);
    EXPECT_EQ(first.row_text(1).substr(0, 7), "Line 1 ");
    EXPECT_EQ(first.row_text(23).substr(0, 8), "Line 23 ");
    // 63 + 17 = 80, so the compared text runs to the row's last column.
    EXPECT_EQ(first.row_text(24).substr(63, 17), "Row=0001,Col=001 ");
    EXPECT_EQ(first.cursor_row, 24);
    EXPECT_EQ(first.cursor_column, 79);
}

#include "support/snapshot_checks.h"

TEST(Quitting, ClearsTheStatusRowInGreyAndLeavesTheRest) {
    // A coloured page: the status row is cleared in 0x07, not in text_attr.
    ViewerRun run = run_viewer_with(make_image("~1Fblue page\nsecond\n"), {keys::down, keys::esc});
    const Snapshot& last = run.after_keys();
    const Snapshot& end = run.final_screen;
    EXPECT_TRUE(run.quit_within_script);
    EXPECT_TRUE(blank(end, 24, 0x07));
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(end.byte(row, column), last.byte(row, column));
            EXPECT_EQ(end.attr(row, column), last.attr(row, column));
        }
    }
    // Two lines fit on one page, so Down has not scrolled: the first line is still on row 1.
    EXPECT_TRUE(shows(end, 1, 0, "blue page", 0x1F));
    EXPECT_EQ(end.cursor_row, 23);
    EXPECT_EQ(end.cursor_column, 0);
}

TEST(Quitting, FromAScrolledPage) {
    ViewerRun run = run_viewer_with(numbered_lines(40), {keys::end, keys::right, keys::esc});
    const Snapshot& end = run.final_screen;
    EXPECT_TRUE(blank(end, 24, 0x07));
    // Keys::right shifts the page only; the banner keeps its column.
    EXPECT_EQ(end.text(0, 1, 11), "Test banner");
    EXPECT_TRUE(blank(end, 1, 0x07));  // lines of 7 bytes, column_offset 20
    EXPECT_EQ(end.cursor_row, 23);
    EXPECT_EQ(end.cursor_column, 0);
}
