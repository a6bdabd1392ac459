// The prompt field editor, driven through the go-to-line field (4 cells at
// row 24, column 19) and the find field (63 cells at row 24, column 15):
// overwrite and insert, the full field, Del, Backspace, Left and Right with
// their trailing-space rules, Home and End, the character range, the
// control keys and the keypad, and the cursor.
#include <gtest/gtest.h>

#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
// The first cell of each field. Cells 19 to 22 hold the line number and cells 15 to 77 the search
// text; the cursor can also stand one cell further, at 23 or 78, behind a full field.
constexpr int line_field_column = 19;
constexpr int find_field_column = 15;

// The document is built once, at the first call, and the static keeps the returned reference valid
// for every case. It is long enough for the largest number the cases enter, 1239, so the Row after
// Enter shows which number was read from the field.
const std::vector<uint8_t>& thousand_lines() {
    static const std::vector<uint8_t> doc = numbered_lines(1300);  // entry_count 1301
    return doc;
}

// Goes to a line and back to the top, so the field remembers the number.
Script remembered(const std::string& number) {
    // Home brings the top line back to 1 before the next prompt. Without it the page would already
    // stand at the number, and Row could not tell a jump from no jump.
    return Script{} << "n" << number << keys::enter << keys::home;
}

// One use of the go-to-line prompt, seen twice: the field and the cursor just before Enter, and
// the page just after it.
struct EditCase {
    const char* name;
    Script setup;           // keys before the N under test
    Script edit;            // keys inside the prompt, before Enter
    // Written with its trailing spaces, so that cells which an edit must clear are compared too.
    std::string field;      // the four cells while editing
    int cursor_column;      // the cursor while editing
    const char* position;   // Row and Col after Enter
};

class LineFieldEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineFieldEditing, FieldCellsCursorAndOutcome) {
    const EditCase& c = GetParam();
    Script script = c.setup;
    // Enter is added here as the last key, so before_last_key() is the page while the field is
    // still open and after_keys() the page after the jump. The edit may be empty, and then Enter
    // follows the N directly.
    script << "n" << c.edit.keys << keys::enter;
    ViewerRun run = run_viewer_with(thousand_lines(), script);
    const Snapshot& editing = run.before_last_key();
    EXPECT_TRUE(shows(editing, 24, line_field_column, c.field, 0x70));
    // The cells on either side of the field keep the prompt's spaces.
    EXPECT_TRUE(shows(editing, 24, 18, " ", 0x0F));
    EXPECT_TRUE(shows(editing, 24, 23, " ", 0x0F));
    EXPECT_EQ(editing.cursor_row, 24);
    EXPECT_EQ(editing.cursor_column, c.cursor_column);
    EXPECT_EQ(run.after_keys().position(), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFieldEditing,
    ::testing::Values(
        EditCase{"FirstUseIsBlank", {}, {}, "    ", 19, "Row=0001,Col=001"},
        EditCase{"TypedNumber", {}, Script{} << "12", "12  ", 21, "Row=0012,Col=001"},
        EditCase{"RemembersTheLastNumber", remembered("125"), {}, "125 ", 19, "Row=0125,Col=001"},
        EditCase{"OverwriteReplacesUnderTheCursor", remembered("125"), Script{} << "7", "725 ", 20,
                 "Row=0725,Col=001"},
        EditCase{"OverwriteFullFieldDropsMore", {}, Script{} << "12345", "1234", 23,
                 "Row=1234,Col=001"},
        EditCase{"InsertMovesTheRestRight", remembered("125"), Script{keys::ins} << "1", "1125",
                 20, "Row=1125,Col=001"},
        EditCase{"InsertIntoAFullFieldLosesTheLast", remembered("1234"), Script{keys::ins} << "0",
                 "0123", 20, "Row=0123,Col=001"},
        EditCase{"InsertIntoTheLastCellReplacesIt", remembered("1234"),
                 Script{keys::ins, keys::right, keys::right, keys::right} << "9", "1239", 23,
                 "Row=1239,Col=001"},
        EditCase{"InsertAfterTheFieldIsDropped", remembered("1234"),
                 Script{keys::ins}.repeat(keys::right, 4) << "5", "1234", 23, "Row=1234,Col=001"},
        EditCase{"InsTwiceIsOverwriteAgain", remembered("125"),
                 Script{keys::ins, keys::ins} << "7", "725 ", 20, "Row=0725,Col=001"},
        EditCase{"DelAtTheStart", remembered("1234"), {keys::del}, "234 ", 19, "Row=0234,Col=001"},
        EditCase{"DelInTheMiddle", remembered("1234"), {keys::right, keys::del}, "134 ", 20,
                 "Row=0134,Col=001"},
        EditCase{"DelAtTheEndChangesNothing", remembered("12"),
                 {keys::right, keys::right, keys::del}, "12  ", 21, "Row=0012,Col=001"},
        EditCase{"DelAfterTheField", remembered("1234"), Script{}.repeat(keys::right, 4) << keys::del,
                 "1234", 23, "Row=1234,Col=001"},
        EditCase{"Backspace", {}, Script{} << "123" << keys::backspace, "12  ", 21,
                 "Row=0012,Col=001"},
        EditCase{"BackspaceAtTheStartDoesNothing", remembered("12"), {keys::backspace}, "12  ", 19,
                 "Row=0012,Col=001"},
        EditCase{"BackspaceInTheMiddle", remembered("123"), {keys::right, keys::backspace}, "23  ",
                 19, "Row=0023,Col=001"},
        EditCase{"BackspaceAfterAFullField", {}, Script{} << "1234" << keys::backspace, "123 ", 22,
                 "Row=0123,Col=001"},
        EditCase{"LeftAtTheStartDoesNothing", {}, Script{keys::left} << "5", "5   ", 20,
                 "Row=0005,Col=001"},
        EditCase{"LeftThenOverwrite", {}, Script{} << "12" << keys::left << "9", "19  ", 21,
                 "Row=0019,Col=001"},
        EditCase{"RightPastTheEndAddsASpace", {}, Script{} << "1" << keys::right << "2", "1 2 ",
                 22, "Row=0001,Col=001"},
        EditCase{"RightStopsAfterTheField", {}, Script{}.repeat(keys::right, 6), "    ", 23,
                 "Row=0001,Col=001"},
        EditCase{"HomeEmptiesAndKeepsTheCursor", remembered("12"),
                 {keys::right, keys::right, keys::home}, "    ", 21, "Row=0001,Col=001"},
        EditCase{"EndEmptiesAndKeepsTheCursor", remembered("12"), {keys::right, keys::end}, "    ",
                 20, "Row=0001,Col=001"},
        EditCase{"CharacterAfterHomeIsNotInTheText", {}, Script{} << "12" << keys::home << "5",
                 "  5 ", 22, "Row=0001,Col=001"},
        EditCase{"HomeAtTheStartThenTyping", remembered("99"), Script{keys::home} << "42", "42  ",
                 21, "Row=0042,Col=001"},
        EditCase{"KeypadDigitsTypeAndKeypadKeysEdit", {},
                 {keys::keypad('2'), keys::keypad('3'), keys::keypad('4'), keys::keypad_point,
                  keys::keypad('5'), keys::keypad('8')},
                 "258 ", 22, "Row=0258,Col=001"},
        EditCase{"Keypad9And3TypeDigits", {}, {keys::keypad('9'), keys::keypad('3')}, "93  ", 21,
                 "Row=0093,Col=001"},
        EditCase{"Keypad7EmptiesTheField", {}, Script{} << "12" << keys::keypad('7'), "    ", 21,
                 "Row=0001,Col=001"},
        EditCase{"Keypad1EmptiesTheField", {}, Script{} << "12" << keys::keypad('1'), "    ", 21,
                 "Row=0001,Col=001"},
        EditCase{"Keypad4And6MoveTheCursor", {},
                 Script{} << "12" << keys::keypad('4') << keys::keypad('4') << keys::keypad('6')
                          << "9",
                 "19  ", 21, "Row=0019,Col=001"},
        EditCase{"Keypad0TogglesInsert", remembered("12"), Script{keys::keypad('0')} << "3", "312 ",
                 20, "Row=0312,Col=001"},
        EditCase{"CtrlHIsBackspace", {}, Script{} << "123" << Key{0x23, 0x08}, "12  ", 21,
                 "Row=0012,Col=001"},
        EditCase{"TabIsDropped", {}, Script{} << "1" << keys::tab << "2", "12  ", 21,
                 "Row=0012,Col=001"},
        EditCase{"KeysWithoutACharacterAreDropped", {},
                 Script{} << "1" << keys::up << keys::down << keys::page_up << keys::page_down
                          << keys::f(1) << Key{0x21, 0} << "2",
                 "12  ", 21, "Row=0012,Col=001"}),
    CaseName());

// The key has the scan code of M but the character 0x0D, so the editor must go by the character to
// end the prompt. gtest names the table's cases Cases/LineFieldEditing, which leaves the plain
// suite name free for this TEST.
TEST(LineFieldEditing, CtrlMEndsTheEditingAsEnter) {
    ViewerRun run = run_viewer_with(thousand_lines(), Script{} << "n" << "12" << Key{0x32, 0x0D});
    EXPECT_EQ(run.after_keys().position(), "Row=0012,Col=001");
    EXPECT_EQ(run.after_keys().text(24, 0, 9), "Esc=Quit,");
}

TEST(LineFieldEditing, CtrlBracketEndsTheEditingAsEscAndEmptiesTheField) {
    ViewerRun run = run_viewer_with(thousand_lines(), Script{} << remembered("12") << "n"
                                                               << Key{0x1A, 0x1B} << "n");
    EXPECT_EQ(run.before_last_key().position(), "Row=0001,Col=001");
    EXPECT_TRUE(shows(run.after_keys(), 24, line_field_column, "    ", 0x70));
}

TEST(LineFieldEditing, EscEmptiesTheFieldForTheNextUse) {
    ViewerRun run = run_viewer_with(thousand_lines(),
                                    Script{} << remembered("12") << "n" << "3" << keys::esc << "n");
    EXPECT_EQ(run.before_last_key().position(), "Row=0001,Col=001");
    const Snapshot& next = run.after_keys();
    EXPECT_TRUE(shows(next, 24, line_field_column, "    ", 0x70));
    EXPECT_EQ(next.cursor_column, line_field_column);
}

TEST(LineFieldEditing, CharacterTypedAfterHomeIsNotShownByTheNextRepaint) {
    // Home with the index at 2, then 5 goes into cell 2 behind two empty
    // cells; the next prompt paints only the text before the first empty cell.
    ViewerRun run = run_viewer_with(thousand_lines(),
                                    Script{} << "n" << "12" << keys::home << "5" << keys::enter
                                             << "n");
    // Before Enter the same keys show "  5 ", as in the case CharacterAfterHomeIsNotInTheText; the
    // new prompt paints over that 5.
    EXPECT_TRUE(shows(run.after_keys(), 24, line_field_column, "    ", 0x70));
}

TEST(LineFieldEditing, RightThenLeftTakesTheTrailingSpaceAway) {
    // Cursor positions step by step: 12, Right (a space after 12), Left.
    ViewerRun run = run_viewer_with(thousand_lines(),
                                    Script{} << "n" << "12" << keys::right << keys::left);
    // Frame 0 is the page before any key and frame 1 follows the N, so the page after the second
    // digit is frame 3. The ASSERT stops the test before the lookups if the run has too few
    // frames.
    ASSERT_GE(run.frames.size(), 5u);
    EXPECT_EQ(run.frames.at(3).cursor_column, 21);  // after 12
    EXPECT_EQ(run.frames.at(4).cursor_column, 22);  // after Right
    // The cursor shows the step back; that the space is gone from the text as well is seen in the
    // search case RightThenLeftTakesTheSpaceAway.
    EXPECT_EQ(run.after_keys().cursor_column, 21);  // after Left
}

// ---- the find field: 63 cells, the character range ----

TEST(FindFieldEditing, FirstUseShowsSixtyThreeBlankCells) {
    ViewerRun run = run_viewer_with(numbered_lines(5), Script{} << "f");
    const Snapshot& shot = run.after_keys();
    // 15 + 63 = 78, so the field ends at cell 77 and the prompt's own attribute starts again at
    // 78.
    EXPECT_TRUE(shows(shot, 24, find_field_column, std::string(63, ' '), 0x70));
    EXPECT_TRUE(shows(shot, 24, 78, "  ", 0x0F));
    EXPECT_TRUE(shows(shot, 24, 13, "  ", 0x0F));
    EXPECT_EQ(shot.cursor_row, 24);
    EXPECT_EQ(shot.cursor_column, find_field_column);
}

TEST(FindFieldEditing, TakesCharacterCodes1CTo7FAndDropsTheRest) {
    // Ctrl+\ gives 0x1C, Ctrl+- 0x1F, Ctrl+Backspace 0x7F; Ctrl+Z (0x1A),
    // Tab and codes from 0x80 are dropped.
    Script edit{keys::typed('x'), Key{0x2B, 0x1C}, Key{0x2C, 0x1A}, Key{0x0C, 0x1F},
                keys::tab,        Key{0x00, 0x80}, Key{0x00, 0xE9}, Key{0x0E, 0x7F},
                Key{0x00, 0xFF},  Key{0x03, 0x00}, keys::typed('y')};
    // The Y after \x7f also ends the hex escape: a letter from a to f in its place would be read
    // as another digit of the number.
    auto doc = make_image_lines({"top", std::string("aX\x1c\x1f\x7fYb"), "end"});
    ViewerRun run = run_viewer_with(doc, Script{} << "f" << edit.keys << keys::enter << "f");
    // Frame 1 follows the F, so this index is the page after the last of the 11 edit keys and
    // before Enter.
    const Snapshot& editing = run.frames.at(1 + edit.keys.size());
    // Five of the 11 keys are taken, in the order typed; the six dropped ones leave no gap and do
    // not move the cursor.
    EXPECT_TRUE(shows(editing, 24, find_field_column, std::string("x\x1c\x1f\x7fy "), 0x70));
    EXPECT_EQ(editing.cursor_column, find_field_column + 5);
    // The text found the line with those bytes, and the next F shows it
    // upper-cased in place.
    EXPECT_EQ(run.before_last_key().position(), "Row=0002,Col=001");
    // The folding changes x and y alone; 0x1C, 0x1F and 0x7F pass through it unchanged.
    EXPECT_TRUE(shows(run.after_keys(), 24, find_field_column, std::string("X\x1c\x1f\x7fY "),
                      0x70));
}

TEST(FindFieldEditing, FullFieldTakesSixtyThreeCharacters) {
    std::string text;
    // The letters start again after z, so the 63rd is k and the 64th is l: an l in cell 77 would
    // mean that the last cell had been overwritten.
    for (int i = 0; i < 64; ++i) text += static_cast<char>('a' + i % 26);
    ViewerRun run = run_viewer_with(numbered_lines(3), Script{} << "f" << text);
    const Snapshot& shot = run.after_keys();
    std::string shown = text.substr(0, 63);
    EXPECT_TRUE(shows(shot, 24, find_field_column, shown, 0x70));
    EXPECT_TRUE(shows(shot, 24, 78, " ", 0x0F));  // the 64th is dropped
    EXPECT_EQ(shot.cursor_column, 78);
}

TEST(FindFieldEditing, InsertModeOfOnePromptHoldsInTheNext) {
    // Ins in the find prompt, then Esc; the go-to-line prompt inserts.
    ViewerRun run = run_viewer_with(thousand_lines(), Script{} << remembered("12") << "f"
                                                               << keys::ins << keys::esc << "n"
                                                               << "3" << keys::enter);
    // 3 inserted before 12 gives 312; in overwrite mode it would give 32. Esc emptied the find
    // field alone, so the number field still holds its 12.
    EXPECT_EQ(run.after_keys().position(), "Row=0312,Col=001");
}

TEST(FindFieldEditing, InsertModeOfTheLinePromptHoldsInTheFindPrompt) {
    // The find field remembers B; with insert turned on in the go-to-line
    // prompt, a typed A goes before it; without, A replaces it.
    auto doc = make_image_lines({"top", "xab", "abx"});
    // Esc leaves the N prompt without a jump but keeps the insert mode. The last F opens the find
    // field again, so that its text can be read.
    ViewerRun insert = run_viewer_with(doc, Script{} << "f" << "b" << keys::enter << "n"
                                                     << keys::ins << keys::esc << "f" << "a"
                                                     << keys::enter << "f");
    EXPECT_TRUE(shows(insert.after_keys(), 24, find_field_column, "AB ", 0x70));
    // The second run never presses Ins and starts in overwrite mode, so the mode of the first run
    // does not carry over.
    ViewerRun overwrite = run_viewer_with(doc, Script{} << "f" << "b" << keys::enter << "f"
                                                        << "a" << keys::enter << "f");
    EXPECT_TRUE(shows(overwrite.after_keys(), 24, find_field_column, "A ", 0x70));
}
}  // namespace
