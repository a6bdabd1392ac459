// Go to line: the prompt on the status row, the reading of the number, its
// range up to entry_count, and what stays as it was.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
// 30 lines, entry_count 31. Every case starts from line 3, so a refused
// number shows as Row 0003.
const std::vector<uint8_t>& thirty_lines() {
    // The static is built on the first call and shared by the cases, so the reference stays valid
    // afterwards. Its 30 lines set the limits the table tests: 31 is still accepted, 32 is
    // refused.
    static const std::vector<uint8_t> doc = numbered_lines(30);
    return doc;
}

struct NumberCase {
    const char* name;
    std::string typed;
    const char* position;
};

class LineNumberReading : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LineNumberReading, GoesThereOrChangesNothing) {
    const NumberCase& c = GetParam();
    // Two Downs move the top line from 1 to 3 before N opens the prompt. Starting there separates
    // a refusal from a jump to the first line: "0" must give Row 0001, while "x" must leave Row
    // 0003.
    ViewerRun run = run_viewer_with(thirty_lines(), Script{keys::down, keys::down}
                                                        << "n" << c.typed << keys::enter);
    EXPECT_EQ(run.after_keys().position(), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineNumberReading,
    ::testing::Values(NumberCase{"Twelve", "12", "Row=0012,Col=001"},
                      NumberCase{"Zero", "0", "Row=0001,Col=001"},
                      NumberCase{"One", "1", "Row=0001,Col=001"},
                      NumberCase{"Seven", "7", "Row=0007,Col=001"},
                      NumberCase{"SevenOneZero", "07", "Row=0007,Col=001"},
                      NumberCase{"SevenTwoZeros", "007", "Row=0007,Col=001"},
                      NumberCase{"SevenThreeZeros", "0007", "Row=0007,Col=001"},
                      NumberCase{"SevenOneSpace", " 7", "Row=0007,Col=001"},
                      NumberCase{"SevenTwoSpaces", "  7", "Row=0007,Col=001"},
                      NumberCase{"SevenThreeSpaces", "   7", "Row=0007,Col=001"},
                      NumberCase{"SpaceThenZeros", " 007", "Row=0007,Col=001"},
                      NumberCase{"SevenSpaceX", "7 x", "Row=0007,Col=001"},
                      NumberCase{"TwelveSpaceNine", "12 9", "Row=0012,Col=001"},
                      NumberCase{"SevenSpace", "7 ", "Row=0007,Col=001"},
                      NumberCase{"OneX", "1x", "Row=0003,Col=001"},
                      NumberCase{"XOne", "x1", "Row=0003,Col=001"},
                      NumberCase{"MinusOne", "-1", "Row=0003,Col=001"},
                      NumberCase{"PlusOne", "+1", "Row=0003,Col=001"},
                      NumberCase{"OnePointFive", "1.5", "Row=0003,Col=001"},
                      NumberCase{"OneCommaTwo", "1,2", "Row=0003,Col=001"},
                      NumberCase{"FourSpaces", "    ", "Row=0003,Col=001"},
                      NumberCase{"OneSpace", " ", "Row=0003,Col=001"},
                      NumberCase{"Empty", "", "Row=0003,Col=001"},
                      NumberCase{"SpaceX", " x", "Row=0003,Col=001"},
                      NumberCase{"LastLine", "30", "Row=0030,Col=001"},
                      NumberCase{"EntryCount", "31", "Row=0031,Col=001"},
                      NumberCase{"AboveEntryCount", "32", "Row=0003,Col=001"},
                      NumberCase{"FourNines", "9999", "Row=0003,Col=001"}),
    CaseName());

TEST(GoToLine, LastLineAloneThenABlankPage) {
    ViewerRun last = run_viewer_with(thirty_lines(), Script{} << "n" << "30" << keys::enter);
    EXPECT_TRUE(shows(last.after_keys(), 1, 0, "Line 30", 0x07));
    for (int row = 2; row <= 23; ++row) EXPECT_TRUE(blank(last.after_keys(), row, 0x07)) << row;
    ViewerRun none = run_viewer_with(thirty_lines(), Script{} << "n" << "31" << keys::enter);
    for (int row = 1; row <= 23; ++row) EXPECT_TRUE(blank(none.after_keys(), row, 0x07)) << row;
}

TEST(GoToLine, TopLineIsNotBoundedToTheLastFullPage) {
    ViewerRun run = run_viewer_with(thirty_lines(), Script{} << "n" << "28" << keys::enter);
    const Snapshot& shot = run.after_keys();
    EXPECT_TRUE(shows(shot, 1, 0, "Line 28", 0x07));
    EXPECT_TRUE(shows(shot, 3, 0, "Line 30", 0x07));
    EXPECT_TRUE(blank(shot, 4, 0x07));
}

TEST(GoToLine, ColumnOffsetIsKept) {
    // One Right shifts the page by 20, shown as Col=021. The jump changes the row only.
    ViewerRun run = run_viewer_with(thirty_lines(), Script{keys::right} << "n" << "12" << keys::enter);
    EXPECT_EQ(run.after_keys().position(), "Row=0012,Col=021");
}

TEST(GoToLine, FieldRemembersTheNumberAndEnterGoesThereAgain) {
    // Frame 0 is the screen before any key and each key adds one frame: N is 1, the digits 2 and
    // 3, Enter 4, Home 5, the second N 6 and the last Enter 7.
    ViewerRun run = run_viewer_with(thirty_lines(), Script{} << "n" << "12" << keys::enter
                                                             << keys::home << "n" << keys::enter);
    EXPECT_EQ(run.frames.at(4).position(), "Row=0012,Col=001");
    EXPECT_EQ(run.frames.at(5).position(), "Row=0001,Col=001");  // after Home
    // The field begins at column 19, just after the prompt text, and the two digits are padded to
    // its four cells.
    EXPECT_TRUE(shows(run.before_last_key(), 24, 19, "12  ", 0x70));
    EXPECT_EQ(run.after_keys().position(), "Row=0012,Col=001");
}

TEST(GoToLine, EscChangesNothingAndEmptiesTheField) {
    ViewerRun run = run_viewer_with(thirty_lines(), Script{keys::down} << "n" << "12" << keys::esc
                                                                       << "n" << keys::enter);
    EXPECT_EQ(run.frames.at(5).position(), "Row=0002,Col=001");
    EXPECT_TRUE(shows(run.before_last_key(), 24, 19, "    ", 0x70));
    EXPECT_EQ(run.after_keys().position(), "Row=0002,Col=001");
}

TEST(GoToLine, PromptOnTheStatusRow) {
    ViewerRun run = run_viewer_with(make_image("~1Fcoloured\n"), Script{} << "n");
    const Snapshot& before = run.frames.at(0);
    const Snapshot& prompt = run.after_keys();
    // teletype keeps the status row's attribute 0x0F.
    EXPECT_TRUE(shows(prompt, 24, 0, "Enter line number: ", 0x0F));
    EXPECT_TRUE(shows(prompt, 24, 19, "    ", 0x70));
    // The prompt takes 19 cells and the field 4, so the remaining 57 reach column 79.
    EXPECT_TRUE(shows(prompt, 24, 23, std::string(57, ' '), 0x0F));
    EXPECT_EQ(prompt.cursor_row, 24);
    EXPECT_EQ(prompt.cursor_column, 19);
    // Only the text is compared here; the page's colour is checked separately below.
    for (int row = 0; row < 24; ++row) EXPECT_EQ(prompt.row_text(row), before.row_text(row));
    EXPECT_TRUE(shows(prompt, 1, 0, "coloured", 0x1F));
}

TEST(GoToLine, EveryOutcomeRedrawsEverything) {
    // The four entries stand for a jump, an unreadable entry, a number above entry_count and an
    // empty field. The scribble is laid down before N, so a row left undrawn would still show it.
    for (const char* typed : {"12", "x", "99", ""}) {
        ViewerRun run = run_viewer_with(thirty_lines(),
                                        Script{keys::scribble} << "n" << typed << keys::enter);
        for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << typed;
        EXPECT_EQ(run.after_keys().text(24, 0, 9), "Esc=Quit,") << typed;
    }
    // Leaving by Esc takes another way out of the editor, so it is checked apart from the Enter
    // cases.
    ViewerRun cancelled = run_viewer_with(thirty_lines(),
                                          Script{keys::scribble} << "n" << "5" << keys::esc);
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(cancelled.after_keys(), row));
}

TEST(GoToLine, KeepsTheRunningAttribute) {
    // The page after the jump starts in the attribute the last drawing left.
    ViewerRun run = run_viewer_with(make_image("a\nb~2E\nc\nd\n"),
                                    Script{} << "n" << "3" << keys::enter);
    EXPECT_TRUE(shows(run.after_keys(), 1, 0, "c", 0x2E));
    EXPECT_TRUE(blank(run.after_keys(), 5, 0x2E));
}
}  // namespace
