// The status row: the template with its arrows, attribute 0x0F, the Row and
// Col slots filled with the last digits of top_line + 1 and
// column_offset + 1, and the cursor left on its last column.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
TEST(StatusRow, TemplateCellsAndCursor) {
    ViewerRun run = run_viewer_with(make_image("~1Fcoloured page\n"), {});
    const Snapshot& first = run.frames.at(0);
    const std::string expected = std::string("Esc=Quit,T=Print,F=Find,C=Cont,Keys=") +
                                 "\x18,\x19,\x1a,\x1b," + "PgUp,PgDn,Home,End," +
                                 "Row=0001,Col=001 ";
    ASSERT_EQ(expected.size(), 80u);
    // 0x0F whatever the text attribute is.
    EXPECT_TRUE(shows(first, 24, 0, expected, 0x0F));
    EXPECT_EQ(first.cursor_row, 24);
    EXPECT_EQ(first.cursor_column, 79);
}

struct SlotCase {
    const char* name;
    int lines;
    Script keys;
    const char* position;
};

class StatusSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(StatusSlots, ShowTheLastDigits) {
    const SlotCase& c = GetParam();
    ViewerRun run = run_viewer_with(make_image(std::string(static_cast<size_t>(c.lines), '\n')),
                                    c.keys);
    EXPECT_EQ(run.after_keys().position(), c.position);
    EXPECT_EQ(run.after_keys().cursor_row, 24);
    EXPECT_EQ(run.after_keys().cursor_column, 79);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusSlots,
    ::testing::Values(
        SlotCase{"Start", 30, {}, "Row=0001,Col=001"},
        SlotCase{"Line123Column40", 200, Script{} << "n" << "123" << keys::enter << keys::right
                                                 << keys::right,
                 "Row=0123,Col=041"},
        SlotCase{"DownUpdatesRow", 200, Script{keys::down, keys::down}, "Row=0003,Col=001"},
        SlotCase{"FourDigitRow", 9999, Script{} << "n" << "9999" << keys::enter, "Row=9999,Col=001"},
        // top_line 9999: Row 10,000 keeps its last four digits.
        SlotCase{"RowPastFourDigits", 10022, Script{keys::end}, "Row=0000,Col=001"},
        SlotCase{"RowPastFourDigitsPlusOne", 10023, Script{keys::end}, "Row=0001,Col=001"},
        SlotCase{"ColumnNineHundredNinetyNine", 5, Script{}.repeat(keys::right, 49),
                 "Row=0001,Col=981"},
        // column_offset 1000 and 1020: Col 1,001 and 1,021 keep three digits.
        SlotCase{"ColumnPastThreeDigits", 5, Script{}.repeat(keys::right, 50), "Row=0001,Col=001"},
        SlotCase{"ColumnCeiling", 5, Script{}.repeat(keys::right, 60), "Row=0001,Col=021"}),
    CaseName());
}  // namespace
