// Drawing the page: the 80-cell cut, the horizontal skip of raw bytes, blank
// rows, the running text attribute across lines, redraws and scrolls, the
// document's leading colour code, and the header row.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
std::string repeated(char c, int count) {
    return std::string(static_cast<size_t>(count), c);
}

// ---- the 80-cell cut ----

struct CutCase {
    const char* name;
    std::string line;
    std::string shown;       // all 80 cells of row 1
    uint8_t last_cell_attr;  // attribute of column 79
    uint8_t next_line_attr;  // attribute the next line is drawn in
};

class LineCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(LineCut, NothingAfterTheEightiethCellIsRead) {
    const CutCase& c = GetParam();
    ViewerRun run = run_viewer_with(make_image_lines({c.line, "next"}), {});
    const Snapshot& first = run.frames.at(0);
    ASSERT_EQ(c.shown.size(), 80u);
    EXPECT_EQ(first.row_text(1), c.shown);
    EXPECT_EQ(first.attr(1, 79), c.last_cell_attr);
    EXPECT_TRUE(shows(first, 2, 0, "next", c.next_line_attr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCut,
    ::testing::Values(
        CutCase{"LongPlainLine", repeated('x', 80) + "yz", repeated('x', 80), 0x07, 0x07},
        CutCase{"ColourCodeRightAfterTheCut", repeated('x', 80) + "~1Fy", repeated('x', 80), 0x07,
                0x07},
        CutCase{"ColourCodeBeforeTheLastCell", repeated('x', 79) + "~1Fyz",
                repeated('x', 79) + "y", 0x1F, 0x1F},
        CutCase{"EscapedTildeAsTheLastCell", repeated('x', 79) + "~~~2E", repeated('x', 79) + "~",
                0x07, 0x07},
        CutCase{"MarkupDoesNotTakeCells", "~#1" + repeated('x', 79) + "~1Fyz",
                repeated('x', 79) + "y", 0x1F, 0x1F}),
    CaseName());

// ---- the horizontal skip ----

struct SkipCase {
    const char* name;
    std::string line;   // shown with column_offset 20
    std::string shown;  // from column 0; the rest of the row blank
    uint8_t attr;       // attribute of the shown cells
};

class HorizontalSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(HorizontalSkip, FirstTwentyBytesArePassedOverRaw) {
    const SkipCase& c = GetParam();
    // The last code of the first page is ~07, so the page after Right starts
    // in 0x07 and any code applied by mistake in the skipped bytes shows.
    ViewerRun run = run_viewer_with(make_image_lines({c.line, "next line ~07"}), {keys::right});
    const Snapshot& shot = run.after_keys();
    EXPECT_EQ(shot.position(), "Row=0001,Col=021");
    EXPECT_TRUE(shows(shot, 1, 0, c.shown, c.attr));
    EXPECT_TRUE(blank(shot, 1, 0x07, static_cast<int>(c.shown.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HorizontalSkip,
    ::testing::Values(
        SkipCase{"PlainLine", repeated('a', 20) + "XYZ", "XYZ", 0x07},
        SkipCase{"ColourCodeInsideTheSkipIsNotApplied", "~1F" + repeated('a', 17) + "XYZ", "XYZ",
                 0x07},
        SkipCase{"ColourCodeEndingTheSkipIsNotApplied", repeated('a', 17) + "~1Fz", "z", 0x07},
        SkipCase{"SkipEndingAfterTheTildeShowsTheDigits", repeated('a', 19) + "~1Fz", "1Fz", 0x07},
        SkipCase{"SkipEndingInsideTheCodeShowsTheRest", repeated('a', 18) + "~1Fz", "Fz", 0x07},
        SkipCase{"SkipEndingAfterTheMarkerSignShowsTheName", repeated('a', 18) + "~#5z", "5z", 0x07},
        SkipCase{"SkipCuttingAnEscapedTilde", repeated('a', 19) + "~~q", "~q", 0x07},
        SkipCase{"ColourCodeAfterTheSkipApplies", repeated('a', 20) + "~2Eq", "q", 0x2E},
        SkipCase{"TwentyOneBytes", repeated('a', 20) + "b", "b", 0x07},
        SkipCase{"ExactlyTwentyBytesLeaveTheRowBlank", repeated('a', 20), "", 0x07},
        SkipCase{"ShorterLineLeavesTheRowBlank", repeated('a', 7), "", 0x07},
        SkipCase{"EmptyLineLeavesTheRowBlank", "", "", 0x07}),
    CaseName());

TEST(HorizontalSkip, SkipCountsBytesNotCells) {
    // On a line with markup the text starts further right than on a plain
    // line: the same 20 bytes are passed over on both.
    ViewerRun run = run_viewer_with(
        make_image_lines({"~1F0123456789abcdefghijklmnop", "0123456789abcdefghijklmnop~07"}),
        {keys::right});
    const Snapshot& shot = run.after_keys();
    EXPECT_EQ(shot.text(1, 0, 9), "hijklmnop");
    EXPECT_EQ(shot.text(2, 0, 9), "klmnop   ");
}

// ---- blank rows ----

TEST(PageRows, RowsBelowTheDocumentStayBlankInTheFillAttribute) {
    // First page: cleared in the base colour 0x1F.
    ViewerRun run = run_viewer_with(make_image("~1Fa\nb\n"), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(shows(first, 1, 0, "a", 0x1F));
    EXPECT_TRUE(shows(first, 2, 0, "b", 0x1F));
    for (int row = 3; row <= 23; ++row) EXPECT_TRUE(blank(first, row, 0x1F)) << row;
}

TEST(PageRows, EmptyLineRowIsBlank) {
    ViewerRun run = run_viewer_with(make_image("a\n\nb\n"), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(shows(first, 1, 0, "a", 0x07));
    EXPECT_TRUE(blank(first, 2, 0x07));
    EXPECT_TRUE(shows(first, 3, 0, "b", 0x07));
}

TEST(PageRows, PageOfTheLastLineAloneAndOfTheSentinel) {
    // Go to line 5 of 5: only row 1 is drawn; line 6 (entry_count) names the
    // sentinel: the page stays blank.
    auto doc = numbered_lines(5);
    ViewerRun last = run_viewer_with(doc, Script{} << "n" << "5" << keys::enter);
    EXPECT_TRUE(shows(last.after_keys(), 1, 0, "Line 5", 0x07));
    for (int row = 2; row <= 23; ++row) EXPECT_TRUE(blank(last.after_keys(), row, 0x07)) << row;

    ViewerRun beyond = run_viewer_with(doc, Script{} << "n" << "6" << keys::enter);
    EXPECT_EQ(beyond.after_keys().position(), "Row=0006,Col=001");
    for (int row = 1; row <= 23; ++row) EXPECT_TRUE(blank(beyond.after_keys(), row, 0x07)) << row;
}

// ---- the running attribute ----

TEST(RunningAttribute, CarriesOverFromLineToLine) {
    ViewerRun run = run_viewer_with(make_image("a~1Fb\nc\nd~2E\ne\n"), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(shows_cells(first, 1, 0, "ab", {0x07, 0x1F}));
    EXPECT_TRUE(shows(first, 2, 0, "c", 0x1F));
    EXPECT_TRUE(shows(first, 3, 0, "d", 0x1F));
    EXPECT_TRUE(shows(first, 4, 0, "e", 0x2E));
    // The page was cleared before the codes were met.
    EXPECT_TRUE(blank(first, 5, 0x07));
}

TEST(RunningAttribute, RedrawStartsInTheAttributeLeftByTheLastDrawing) {
    // PgDn on a short document redraws everything at the same place: the
    // page is cleared in 0x2E and the first line drawn in it up to its code.
    ViewerRun run = run_viewer_with(make_image("a~1Fb\nc~2E\n"), {keys::page_down});
    const Snapshot& again = run.after_keys();
    EXPECT_TRUE(shows_cells(again, 1, 0, "ab", {0x2E, 0x1F}));
    EXPECT_TRUE(shows(again, 2, 0, "c", 0x1F));
    EXPECT_TRUE(blank(again, 1, 0x2E, 2));
    for (int row = 3; row <= 23; ++row) EXPECT_TRUE(blank(again, row, 0x2E)) << row;
}

TEST(RunningAttribute, CodesOfLinesNotDrawnNeverTakeEffect) {
    // Line 25 carries a code but is below the first page; End draws lines
    // 8..30 in 0x07 up to that code, and the code applies from there on.
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back(std::string("L").append(std::to_string(i)));
    lines[2] = "L3~4E";  // on the first page, but End starts below it
    lines[24] = "L25~3A";
    ViewerRun run = run_viewer_with(make_image_lines(lines), Script{} << keys::end);
    const Snapshot& shot = run.after_keys();
    // The first page ended in 0x4E (from line 3), so End's page starts in it.
    EXPECT_TRUE(shows(shot, 1, 0, "L8", 0x4E));
    EXPECT_TRUE(shows(shot, 18, 0, "L25", 0x4E));
    EXPECT_TRUE(shows(shot, 19, 0, "L26", 0x3A));
}

TEST(RunningAttribute, LineBroughtInByDownUsesTheAttributeLeftByTheLastDrawing) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("Line " + std::to_string(i));
    lines[10] = "~3ALine 11";
    ViewerRun run = run_viewer_with(make_image_lines(lines), {keys::down, keys::up});
    const Snapshot& down = run.frames.at(1);
    EXPECT_TRUE(shows(down, 23, 0, "Line 24", 0x3A));
    EXPECT_TRUE(blank(down, 23, 0x3A, 7));  // the scroll filled the new row in 0x3A
    EXPECT_TRUE(shows(down, 22, 0, "Line 23", 0x3A));
    // Up brings line 1 back in 0x3A, not in the 0x07 it was first drawn in.
    const Snapshot& up = run.after_keys();
    EXPECT_TRUE(shows(up, 1, 0, "Line 1", 0x3A));
    EXPECT_TRUE(blank(up, 1, 0x3A, 6));
    EXPECT_TRUE(shows(up, 2, 0, "Line 2", 0x07));
}

TEST(RunningAttribute, CodeInTheLineBroughtInByDownCarriesOn) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("Line " + std::to_string(i));
    lines[23] = "Line~4E 24";
    ViewerRun run = run_viewer_with(make_image_lines(lines), {keys::down, keys::up});
    EXPECT_TRUE(shows_cells(run.frames.at(1), 23, 0, "Line 24", {7, 7, 7, 7, 0x4E, 0x4E, 0x4E}));
    EXPECT_TRUE(shows(run.after_keys(), 1, 0, "Line 1", 0x4E));
}

TEST(RunningAttribute, CodeInSkippedBytesOfAScrolledLineIsNotApplied) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back(repeated('.', 20) + "Line " + std::to_string(i));
    lines[23] = "~4E" + repeated('.', 17) + "Line 24";
    ViewerRun run = run_viewer_with(make_image_lines(lines), {keys::right, keys::down});
    const Snapshot& shot = run.after_keys();
    EXPECT_EQ(shot.position(), "Row=0002,Col=021");
    EXPECT_TRUE(shows(shot, 23, 0, "Line 24", 0x07));
}

// ---- the leading colour code ----

struct LeadingCase {
    const char* name;
    std::string text;
    std::string first_cells;
    uint8_t base;  // attribute of the page area at start-up
};

class LeadingColourCode : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingColourCode, SetsTheColourOfTheFirstPage) {
    const LeadingCase& c = GetParam();
    ViewerRun run = run_viewer_with(make_image(c.text), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(shows(first, 1, 0, c.first_cells, c.base));
    EXPECT_TRUE(blank(first, 1, c.base, static_cast<int>(c.first_cells.size())));
    for (int row = 2; row <= 23; ++row) EXPECT_TRUE(blank(first, row, c.base)) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingColourCode,
    ::testing::Values(LeadingCase{"UpperCase", "~1FHello", "Hello", 0x1F},
                      LeadingCase{"LowerCase", "~1fHello", "Hello", 0x1F},
                      LeadingCase{"AnchorMarkerFirstHasNoBaseColour", "~#1Hi", "Hi", 0x07},
                      LeadingCase{"EscapedTildeFirstHasNoBaseColour", "~~1F", "~1F", 0x07},
                      LeadingCase{"DroppedTildeFirstHasNoBaseColour", "~1G", "1G", 0x07},
                      LeadingCase{"PlainTildeFirst", "~ x", "~ x", 0x07},
                      LeadingCase{"NoTildeFirst", "x~1F", "x", 0x07}),
    CaseName());

TEST(LeadingColourCode, HomeBringsTheBaseColourBack) {
    // After the first page the running attribute is 0x2E; PgDn clears the
    // page in it, Home applies the base colour 0x1F before clearing.
    auto doc = make_image("~1FHello\nworld~2E\nmore\n");
    ViewerRun run = run_viewer_with(doc, {keys::page_down, keys::home});
    const Snapshot& redrawn_page = run.frames.at(1);
    EXPECT_TRUE(blank(redrawn_page, 1, 0x2E, 5));
    EXPECT_TRUE(blank(redrawn_page, 4, 0x2E));
    const Snapshot& home = run.after_keys();
    EXPECT_TRUE(shows(home, 1, 0, "Hello", 0x1F));
    EXPECT_TRUE(shows(home, 2, 0, "world", 0x1F));
    EXPECT_TRUE(shows(home, 3, 0, "more", 0x2E));
    EXPECT_TRUE(blank(home, 1, 0x1F, 5));
    EXPECT_TRUE(blank(home, 4, 0x1F));
}

TEST(LeadingColourCode, HomeKeepsTheAttributeWithoutABaseColour) {
    auto doc = make_image("~#1Hi~2E\nx\n");
    ViewerRun run = run_viewer_with(doc, {keys::home});
    EXPECT_TRUE(shows(run.frames.at(0), 1, 0, "Hi", 0x07));
    const Snapshot& home = run.after_keys();
    EXPECT_TRUE(shows(home, 1, 0, "Hi", 0x2E));
    EXPECT_TRUE(blank(home, 3, 0x2E));
}

// ---- the header row ----

TEST(HeaderRow, BannerFillsAllEightyColumnsWhateverWasThere) {
    uint8_t bytes[80];
    for (int k = 0; k < 80; ++k) bytes[k] = static_cast<uint8_t>(0x80 + k);
    bytes[0] = 'L';
    bytes[79] = 'R';
    bytes[40] = 0x00;
    bytes[41] = 0x18;
    ViewerRun run = run_viewer_with(make_image("one line\n"), {}, bytes, StartScreen::littered);
    const Snapshot& first = run.frames.at(0);
    for (int k = 0; k < 80; ++k) {
        EXPECT_EQ(first.byte(0, k), bytes[k]) << "column " << k;
        EXPECT_EQ(first.attr(0, k), 0x0F) << "column " << k;
    }
    // The page area was cleared; nothing of the old screen is left.
    EXPECT_TRUE(blank(first, 1, 0x07, 8));
    for (int row = 2; row <= 23; ++row) EXPECT_TRUE(blank(first, row, 0x07)) << row;
}

TEST(HeaderRow, EveryFullRedrawDrawsItAndScrollsDoNot) {
    ViewerRun run = run_viewer_with(numbered_lines(30),
                                    {keys::scribble, keys::page_down, keys::scribble, keys::down});
    EXPECT_TRUE(redrawn(run.frames.at(1), 0));
    EXPECT_EQ(run.frames.at(1).text(0, 1, 11), "Test banner");
    EXPECT_TRUE(holds_scribble_of(run.after_keys(), 0, 0));
}
}  // namespace
