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
    EXPECT_EQ(first.row_text(24).substr(63, 17), "Row=0001,Col=001 ");
    EXPECT_EQ(first.cursor_row, 24);
    EXPECT_EQ(first.cursor_column, 79);
}
