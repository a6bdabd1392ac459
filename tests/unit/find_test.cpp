// Find and find next: the cyclic order from column_offset + 1 of the top
// line (F) or from the next line (C), case folding of a-z only, overlapping
// candidates, no match across a line end, the raw bytes of the markup, the
// full field, and what stays as it was when nothing is found.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
constexpr int find_field_column = 15;

// One whole search: F, the text, Enter. That is two keys more than the text has characters, so
// after a leading find("key") the result is frame 5; the frame numbers in the tests below rely on
// this count.
Script find(const std::string& text) {
    return Script{} << "f" << text << keys::enter;
}

// One search on a small document. A match resets column_offset, so Col is 001 after it and Row
// alone tells which line was found.
struct FindCase {
    const char* name;
    std::vector<std::string> lines;
    Script keys;
    const char* position;
};

class FindCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindCases, PageEndsAt) {
    const FindCase& c = GetParam();
    ViewerRun run = run_viewer_with(make_image_lines(c.lines), c.keys);
    EXPECT_EQ(run.after_keys().position(), c.position);
}

// Exactly as long as one step of Right, so text appended to it begins at the new column_offset,
// byte 20. It holds no "key", and its one t is the last byte.
const std::string twenty = "abcdefghijklmnopqrst";

// Right puts column_offset at 20 and the first pass starts at 21: in twenty + "xkey" the text is
// at byte 21 and found at once, in twenty + "key" it is at byte 20 and passed over. The bracket
// cases guard the folding: '[' and '{' differ by 0x20, just as 'A' and 'a' do, so folding by that
// bit without a range check would make them equal. In "abababc" the try at byte 0 fails at its
// fifth byte, and the match at byte 2 is reached only if the search steps back to overlap it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindCases,
    ::testing::Values(
        // The order of the search.
        FindCase{"TopLineStartIsPassedOver", {"key first", "x", "other key", "y"}, find("key"),
                 "Row=0003,Col=001"},
        FindCase{"TopLineStartFoundLastWhenAlone", {"key only here", "x", "y"}, find("key"),
                 "Row=0001,Col=001"},
        FindCase{"TextAtByteOneOfTheTopLine", {"a key", "b key"}, find("key"), "Row=0001,Col=001"},
        FindCase{"FindNextGoesOnToTheNextLine", {"a key", "b key"}, find("key") << "c",
                 "Row=0002,Col=001"},
        FindCase{"FirstPassFromColumnOffsetPlusOne", {twenty + "xkey", "other key"},
                 Script{keys::right} << find("key"), "Row=0001,Col=001"},
        FindCase{"OccurrenceAtColumnOffsetIsPassedOver", {twenty + "key", "other key"},
                 Script{keys::right} << find("key"), "Row=0002,Col=001"},
        FindCase{"ColumnOffsetBeyondTheTopLine", {"short key", "x", "other key"},
                 Script{keys::right} << find("key"), "Row=0003,Col=001"},
        FindCase{"ColumnOffsetAtTheEndOfTheTopLine", {twenty, "x", "key " + twenty},
                 Script{keys::right} << find("t"), "Row=0003,Col=001"},
        // The wrap-around pass reads the top line again, whole: the match
        // before column_offset is found and column_offset goes back to 0.
        FindCase{"TopLineSearchedWholeAtTheEnd", {"x", "the key " + twenty + twenty, "y"},
                 Script{} << "n" << "2" << keys::enter << keys::right << find("key"),
                 "Row=0002,Col=001"},
        FindCase{"FindNextReadsTheTopLineLast", {"x", "the key " + twenty + twenty, "y"},
                 Script{} << find("key") << keys::right << "c", "Row=0002,Col=001"},
        FindCase{"WrapsAroundToLinesAboveTheTop", {"key", "a", "b", "c", "d"},
                 Script{keys::down, keys::down} << find("key"), "Row=0001,Col=001"},
        FindCase{"TopLineBeyondTheDocument", {"Line 1", "Line 2", "Line 3", "Line 4"},
                 Script{} << "n" << "5" << keys::enter << find("line 3"), "Row=0003,Col=001"},
        FindCase{"TopLineIsTheSentinelFindNext", {"key", "a", "b"},
                 Script{} << find("key") << "n" << "4" << keys::enter << "c", "Row=0001,Col=001"},
        // Case folding: a-z only.
        FindCase{"LowerFindsMixed", {"x", "Mixed CaSe Word"}, find("case"), "Row=0002,Col=001"},
        FindCase{"UpperFindsLower", {"x", "lower case"}, find("CASE"), "Row=0002,Col=001"},
        FindCase{"BracketDoesNotFindBrace", {"x", "{x}"}, find("[x]"), "Row=0001,Col=001"},
        FindCase{"BraceDoesNotFindBracket", {"x", "[x]"}, find("{x}"), "Row=0001,Col=001"},
        FindCase{"CloseBracketDoesNotFindCloseBrace", {"x", "a}"}, find("a]"), "Row=0001,Col=001"},
        FindCase{"AtDoesNotFindBacktick", {"x", "`"}, find("@"), "Row=0001,Col=001"},
        FindCase{"BracketsWithFoldedLetters", {"x", "[X]"}, find("[x]"), "Row=0002,Col=001"},
        FindCase{"AccentedBytesDoNotFold", {"x", "\x82", "\x90"}, Script{} << "f" << Key{0, 'e'}
                                                                       << keys::enter,
                 "Row=0001,Col=001"},
        // Where a match may stand.
        FindCase{"OverlappingCandidates", {"x", "AAAB"}, find("aab"), "Row=0002,Col=001"},
        FindCase{"OverlappingRepeats", {"x", "abababc"}, find("ababc"), "Row=0002,Col=001"},
        FindCase{"NoMatchAcrossALineEnd", {"x", "end ab", "cd start"}, find("abcd"),
                 "Row=0001,Col=001"},
        FindCase{"PartialMatchAtTheLineEnd", {"x", "abc", "abcd"}, find("abcd"),
                 "Row=0003,Col=001"},
        FindCase{"TrailingSpaceNotAtTheLineEnd", {"top", "xab", "ab c"}, find("ab "),
                 "Row=0003,Col=001"},
        FindCase{"TrailingSpaceFromRight", {"top", "xab", "ab c"},
                 Script{} << "f" << "ab" << keys::right << keys::enter, "Row=0003,Col=001"},
        FindCase{"RightThenLeftTakesTheSpaceAway", {"top", "xab", "ab c"},
                 Script{} << "f" << "ab" << keys::right << keys::left << keys::enter,
                 "Row=0002,Col=001"},
        FindCase{"TypedTrailingSpaceRemovedByLeft", {"top", "xab", "ab c"},
                 Script{} << "f" << "ab " << keys::left << keys::enter, "Row=0002,Col=001"},
        FindCase{"InnerSpacesFromRight", {"top", "a b", "a  b"},
                 Script{} << "f" << "a" << keys::right << keys::right << "b" << keys::enter,
                 "Row=0003,Col=001"},
        FindCase{"TextLongerThanEveryLine", {"abc", "abcd"}, find("abcde"), "Row=0001,Col=001"},
        // Markup is compared as raw bytes.
        FindCase{"TildeFindsAColourCode", {"top", "x~1Fy", "z"}, find("~1f"), "Row=0002,Col=001"},
        FindCase{"ShownTextInterruptedByACodeIsNotFound", {"top", "x~1Fy"}, find("xy"),
                 "Row=0001,Col=001"},
        FindCase{"TildeFindsAnEscapedTilde", {"top", "a~~b"}, find("a~~"), "Row=0002,Col=001"},
        FindCase{"ShownEscapedTildeIsNotFound", {"top", "a~~b"}, find("a~b"), "Row=0001,Col=001"},
        FindCase{"TildeFindsAnAnchorMarker", {"top", "x~#1y"}, find("~#1"), "Row=0002,Col=001"}),
    CaseName());

TEST(Find, SixtyThreeCharacterText) {
    std::string text;
    for (int i = 0; i < 63; ++i) text += static_cast<char>('a' + i % 26);
    // The 64th typed character is dropped: had it been taken, the text
    // would not be found.
    auto doc = make_image_lines({"top", "x", "<" + text + "Q>"});
    // The Z would spoil the search either way: as a 64th character, since Q follows in the line,
    // or in place of the 63rd, which is k.
    ViewerRun run = run_viewer_with(doc, Script{} << "f" << text << "Z" << keys::enter);
    EXPECT_EQ(run.after_keys().position(), "Row=0003,Col=001");
}

TEST(Find, MatchResetsColumnOffsetAndMissKeepsBoth) {
    auto doc = make_image_lines({"top", "key", "x"});
    // Two steps of Right put column_offset at 40, so the Col=001 below comes from the match and
    // was not there before.
    ViewerRun found = run_viewer_with(doc, Script{keys::right, keys::right} << find("key"));
    EXPECT_EQ(found.after_keys().position(), "Row=0002,Col=001");
    ViewerRun missed =
        run_viewer_with(numbered_lines(30), Script{keys::down, keys::right} << find("zzz"));
    EXPECT_EQ(missed.after_keys().position(), "Row=0002,Col=021");
}

TEST(Find, MatchNearTheEndShowsAShortPage) {
    ViewerRun run = run_viewer_with(numbered_lines(30), find("line 29"));
    const Snapshot& shot = run.after_keys();
    EXPECT_EQ(shot.position(), "Row=0029,Col=001");
    EXPECT_TRUE(shows(shot, 1, 0, "Line 29", 0x07));
    EXPECT_TRUE(shows(shot, 2, 0, "Line 30", 0x07));
    for (int row = 3; row <= 23; ++row) EXPECT_TRUE(blank(shot, row, 0x07)) << row;
}

TEST(Find, NextPromptShowsTheTextUpperCased) {
    // Nothing in the document matches, so the field is upper-cased whether or not the text is
    // found. Of its ten characters only a, b, z and f change.
    ViewerRun run = run_viewer_with(numbered_lines(3), find("a[b{z}`~1f") << "f");
    const Snapshot& shot = run.after_keys();
    EXPECT_TRUE(shows(shot, 24, find_field_column, "A[B{Z}`~1F ", 0x70));
    EXPECT_EQ(shot.cursor_column, find_field_column);
}

TEST(Find, PromptOnTheStatusRow) {
    // The scribble gives the screen known characters and a known attribute, so the cells of the
    // status row show where the prompt wrote a character, where an attribute too, and where
    // neither.
    ViewerRun run = run_viewer_with(make_image("~2Ecoloured\n"), Script{keys::scribble} << "f");
    const Snapshot& prompt = run.after_keys();
    // The prompt is written only over the status row: the rest keeps the
    // scribble; teletype keeps the cells' attribute.
    for (int row = 0; row < 24; ++row) EXPECT_TRUE(holds_scribble_of(prompt, row, row)) << row;
    EXPECT_TRUE(shows(prompt, 24, 0, "Enter string:  ", keys::scribble_attr));
    EXPECT_TRUE(shows(prompt, 24, 15, std::string(63, ' '), 0x70));
    EXPECT_TRUE(shows(prompt, 24, 78, " ", keys::scribble_attr));
    // Column 79 is not written.
    EXPECT_TRUE(shows(prompt, 24, 79, std::string(1, static_cast<char>(keys::scribble_char(24))),
                      keys::scribble_attr));
    EXPECT_EQ(prompt.cursor_row, 24);
    EXPECT_EQ(prompt.cursor_column, 15);
}

TEST(Find, PromptInTheStatusRowsAttribute) {
    ViewerRun run = run_viewer_with(make_image("~2Ecoloured\n"), Script{} << "f");
    // Without the scribble the prompt takes over the status row's 0x0F. The ~2E at the start of
    // the document does not colour it.
    EXPECT_TRUE(shows(run.after_keys(), 24, 0, "Enter string:  ", 0x0F));
    EXPECT_TRUE(shows(run.after_keys(), 24, 78, "  ", 0x0F));
}

TEST(FindNext, OneLineHoldsTheTextFromAnywhere) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i) lines.push_back("Line " + std::to_string(i));
    lines[16] = "the needle";
    auto doc = make_image_lines(lines);
    // F, six letters and Enter are 8 keys, so frame 8 is the first result. End and Home give
    // frames 10 and 12, which are not compared.
    ViewerRun run = run_viewer_with(doc, find("NEEDLE") << "c" << keys::end << "c" << keys::home
                                                        << "c");
    EXPECT_EQ(run.frames.at(8).position(), "Row=0017,Col=001");  // F
    EXPECT_EQ(run.frames.at(9).position(), "Row=0017,Col=001");  // C: the whole cycle
    EXPECT_EQ(run.frames.at(11).position(), "Row=0017,Col=001");  // C from the last page
    EXPECT_EQ(run.after_keys().position(), "Row=0017,Col=001");  // C from the top
}

TEST(FindNext, CyclesThroughTheLinesThatHoldTheText) {
    auto doc = make_image_lines({"key one", "x", "key two", "y", "key three"});
    ViewerRun run = run_viewer_with(doc, find("key") << "c" << "c" << "c");
    // F passes over line 1 (byte 0), then C from each next line.
    EXPECT_EQ(run.frames.at(5).position(), "Row=0003,Col=001");
    EXPECT_EQ(run.frames.at(6).position(), "Row=0005,Col=001");
    EXPECT_EQ(run.frames.at(7).position(), "Row=0001,Col=001");
    EXPECT_EQ(run.after_keys().position(), "Row=0003,Col=001");
}

TEST(FindNext, FindsNothingBeforeAnySearch) {
    // The find field is empty until the first search. If an empty text counted as a match, C would
    // stop at the next line, so Row=0001 shows that C does not take it for one.
    ViewerRun run = run_viewer_with(make_image_lines({"a", "b", "c"}),
                                    {keys::down, keys::scribble, keys::typed('c')});
    EXPECT_EQ(run.after_keys().position(), "Row=0001,Col=001");
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << row;
}

TEST(FindNext, ResetsColumnOffsetOnAMatch) {
    auto doc = make_image_lines({"key", "key"});
    ViewerRun run = run_viewer_with(doc, find("key") << keys::right << "c");
    // F passes over line 1's start and finds line 2; C wraps to line 1.
    EXPECT_EQ(run.before_last_key().position(), "Row=0002,Col=021");
    EXPECT_EQ(run.after_keys().position(), "Row=0001,Col=001");
}

TEST(Find, EscSearchesNothingAndEmptiesTheField) {
    auto doc = make_image_lines({"top", "abc", "x", "abc"});
    ViewerRun run = run_viewer_with(doc, find("abc") << keys::right << "f" << keys::esc << "c"
                                                     << "f");
    // F found line 2; Right; F Esc: nothing moves; C finds nothing.
    EXPECT_EQ(run.frames.at(6).position(), "Row=0002,Col=021");
    EXPECT_EQ(run.frames.at(8).position(), "Row=0002,Col=021");
    EXPECT_EQ(run.frames.at(9).position(), "Row=0002,Col=021");
    EXPECT_TRUE(shows(run.after_keys(), 24, find_field_column, std::string(63, ' '), 0x70));
}

TEST(Find, ErasedTextAndEnterSearchesNothing) {
    auto doc = make_image_lines({"top", "abc", "x", "abc"});
    ViewerRun run = run_viewer_with(doc, find("abc") << keys::right << "f" << keys::home
                                                     << keys::enter << "c");
    // No search: top_line and column_offset stay (a search would have reset
    // column_offset); C finds nothing with the empty field.
    EXPECT_EQ(run.before_last_key().position(), "Row=0002,Col=021");
    EXPECT_EQ(run.after_keys().position(), "Row=0002,Col=021");
}

TEST(Find, CharacterLeftBehindHomeIsNotSearched) {
    // F, "ab", Home, "k": the field's text is empty; a search for it would
    // find the "k" line.
    auto doc = make_image_lines({"top", "k", "x"});
    // Home leaves the index at 2, so the k goes into the third cell, behind two empty ones, and is
    // not part of the text. Row=0002 would mean that it had been searched for.
    ViewerRun run = run_viewer_with(doc, Script{} << "f" << "ab" << keys::home << "k"
                                                  << keys::enter);
    EXPECT_EQ(run.after_keys().position(), "Row=0001,Col=001");
}

TEST(Find, EveryOutcomeRedrawsEverything) {
    auto doc = make_image_lines({"top", "abc"});
    // A match, a miss and the empty text, which starts no search.
    for (const char* text : {"abc", "zzz", ""}) {
        // The scribble comes before the F, so the rows that the prompt leaves alone still hold it
        // when Enter is pressed, and the outcome has to redraw them.
        ViewerRun run = run_viewer_with(doc, Script{keys::scribble} << find(text));
        for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(run.after_keys(), row)) << text;
    }
    // Esc is the fourth way out of the prompt, and it repaints the page as well.
    ViewerRun cancelled = run_viewer_with(doc, Script{keys::scribble} << "f" << "a" << keys::esc);
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(redrawn(cancelled.after_keys(), row));
}
}  // namespace
