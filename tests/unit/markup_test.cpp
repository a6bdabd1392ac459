// The markup of a line as the page shows it: escaped tilde, anchor marker,
// colour code, dropped tilde and plain tilde, each taking the cells the
// markup table gives it.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
struct MarkupCase {
    const char* name;
    std::string line;               // the second line of the document
    std::string shown;              // the cells from column 0
    std::vector<uint8_t> attrs;     // their attributes
};

// The document starts with a plain line, so no case is read as the
// document's leading colour code.
std::vector<uint8_t> document_with(const std::string& line) {
    return make_image("plain\n" + line + "\n");
}

class MarkupTable : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTable, LineShowsItsCells) {
    const MarkupCase& c = GetParam();
    ViewerRun run = run_viewer_with(document_with(c.line), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(shows_cells(first, 2, 0, c.shown, c.attrs));
    // The rest of the row is not touched by the line: it keeps the
    // attribute the page area was cleared in, whatever code was met.
    EXPECT_TRUE(blank(first, 2, 0x07, static_cast<int>(c.shown.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTable,
    ::testing::Values(
        MarkupCase{"EscapedTilde", "a~~b", "a~b", {7, 7, 7}},
        MarkupCase{"EscapedTildeThenHexDigits", "a~~1F", "a~1F", {7, 7, 7, 7}},
        MarkupCase{"ThreeTildesAndDigits", "~~~1Fx", "~x", {0x07, 0x1F}},
        MarkupCase{"AnchorMarkerTakesNoCell", "a~#1b", "ab", {7, 7}},
        MarkupCase{"AnchorNameTildeIsSkipped", "~#~#1x", "#1x", {7, 7, 7}},
        MarkupCase{"ColourCodeLowerCase", "a~1fb", "ab", {0x07, 0x1F}},
        MarkupCase{"ColourCodeUpperCase", "a~1Fb~07c", "abc", {0x07, 0x1F, 0x07}},
        MarkupCase{"ColourCodeMixedCase", "a~aBb~Abc", "abc", {0x07, 0xAB, 0xAB}},
        MarkupCase{"DroppedTilde", "a~1Gb", "a1Gb", {7, 7, 7, 7}},
        MarkupCase{"DroppedTildeBeforeLineEnd", "a~1", "a1", {7, 7}},
        MarkupCase{"PlainTildeBeforeSpace", "a~ b", "a~ b", {7, 7, 7, 7}},
        MarkupCase{"PlainTildeBeforeLetter", "a~Gb", "a~Gb", {7, 7, 7, 7}},
        MarkupCase{"PlainTildeBeforeLowerG", "a~gb", "a~gb", {7, 7, 7, 7}},
        MarkupCase{"TildeBeforeCarriageReturn", "ab~", "ab~", {7, 7, 7}},
        MarkupCase{"OnlyATilde", "~", "~", {7}},
        MarkupCase{"ControlAndHighBytesAsGlyphs", std::string("\x01\x09\x1a\x7f\xb0\xff"),
                   std::string("\x01\x09\x1a\x7f\xb0\xff"), {7, 7, 7, 7, 7, 7}},
        MarkupCase{"NulIsACellNotAnEnd", std::string("a\0b", 3), std::string("a\0b", 3),
                   {7, 7, 7}}),
    CaseName());

TEST(Markup, AnchorBeforeLineEndTakesTheCarriageReturnAsItsName) {
    // The renderer passes over the CR as the marker's name; the line then
    // ends at the LF and the next line is drawn as usual.
    ViewerRun run = run_viewer_with(make_image("a~#\nbc\n~#\nd"), {});
    const Snapshot& first = run.frames.at(0);
    EXPECT_TRUE(shows(first, 1, 0, "a", 0x07));
    EXPECT_TRUE(blank(first, 1, 0x07, 1));
    EXPECT_TRUE(shows(first, 2, 0, "bc", 0x07));
    EXPECT_TRUE(blank(first, 2, 0x07, 2));
    EXPECT_TRUE(blank(first, 3, 0x07));
    EXPECT_TRUE(shows(first, 4, 0, "d", 0x07));
}

TEST(Markup, EveryHexDigitValue) {
    // Both cases of a-f, both positions: the attribute is 16 x high + low.
    const std::string digits = "0123456789abcdefABCDEF";
    std::string line;
    std::vector<uint8_t> attrs;
    std::string shown;
    for (size_t i = 0; i < digits.size(); ++i) {
        char high = digits[i];
        char low = digits[digits.size() - 1 - i];
        line += std::string("~") + high + low + "x";
        auto value = [](char d) {
            return static_cast<uint8_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        };
        attrs.push_back(static_cast<uint8_t>(16 * value(high) + value(low)));
        shown += "x";
    }
    ViewerRun run = run_viewer_with(document_with(line), {});
    EXPECT_TRUE(shows_cells(run.frames.at(0), 2, 0, shown, attrs));
}
}  // namespace
