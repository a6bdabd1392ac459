// The key map of the main loop: keys are told apart by scan code alone, the
// keypad gives the movement keys printed on it, function keys with Shift,
// Ctrl or Alt are dropped, and a dropped key draws nothing at all.
#include <gtest/gtest.h>

#include "posix/posix_dos_services.h"
#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
// The prompt of each prompted command, as the frame inside its editor shows it.
bool shows_line_prompt(const Snapshot& shot) {
    // Row 24 is the last of the screen's 25 rows, counted from 0. The third argument is the length
    // of the prompt, 18 characters here, so a reworded prompt needs a new length as well as a new
    // string.
    return shot.text(24, 0, 18) == "Enter line number:";
}
bool shows_find_prompt(const Snapshot& shot) {
    return shot.text(24, 0, 13) == "Enter string:";
}
bool shows_print_prompt(const Snapshot& shot) {
    // The print prompt stands on row 3, not on the bottom row like the other two. The comparison
    // takes in its two leading spaces, which are part of the 50 characters.
    return shot.text(3, 0, 50) == "  If you want to print the file enter LPT1 or LPT2";
}

// The console setting outlives a single test, so it is switched on before each test and off after
// it. googletest runs TearDown after a failed assertion too, so a failure does not leave the
// setting on for the tests that follow.
class KeyMapPrompts : public ::testing::Test {
protected:
    void SetUp() override { set_output_is_console(true); }
    void TearDown() override { set_output_is_console(false); }
};

struct PromptKeyCase {
    const char* name;
    Key key;
    // The check for the prompt this key must open. Holding it as a function pointer lets one test
    // body serve three prompts that stand in different places.
    bool (*opened)(const Snapshot&);
};

// KeyMapPrompts is already a ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second ::testing::Test base.
class CommandKeysByScanCode : public KeyMapPrompts,
                              public ::testing::WithParamInterface<PromptKeyCase> {};

TEST_P(CommandKeysByScanCode, OpenTheirPrompt) {
    const PromptKeyCase& c = GetParam();
    // The script ends with the command key, so the last frame is the one drawn while the prompt's
    // editor waits for input.
    ViewerRun run = run_viewer_with(numbered_lines(5), {c.key});
    // The frame at the editor's first key wait.
    EXPECT_TRUE(c.opened(run.after_keys()));
    EXPECT_FALSE(run.quit_within_script);
}

// Each command has four cases with one scan code and four character values: small letter, capital,
// control code and 0 for Alt. The control code is the letter's low five bits: N is 0x4E, which
// gives 0x0E. T's control code, 0x14, happens to equal its scan code.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandKeysByScanCode,
    ::testing::Values(PromptKeyCase{"LowerT", {0x14, 't'}, shows_print_prompt},
                      PromptKeyCase{"UpperT", {0x14, 'T'}, shows_print_prompt},
                      PromptKeyCase{"CtrlT", {0x14, 0x14}, shows_print_prompt},
                      PromptKeyCase{"AltT", {0x14, 0x00}, shows_print_prompt},
                      PromptKeyCase{"LowerF", {0x21, 'f'}, shows_find_prompt},
                      PromptKeyCase{"UpperF", {0x21, 'F'}, shows_find_prompt},
                      PromptKeyCase{"CtrlF", {0x21, 0x06}, shows_find_prompt},
                      PromptKeyCase{"AltF", {0x21, 0x00}, shows_find_prompt},
                      PromptKeyCase{"LowerN", {0x31, 'n'}, shows_line_prompt},
                      PromptKeyCase{"UpperN", {0x31, 'N'}, shows_line_prompt},
                      PromptKeyCase{"CtrlN", {0x31, 0x0E}, shows_line_prompt},
                      PromptKeyCase{"AltN", {0x31, 0x00}, shows_line_prompt}),
    CaseName());

struct FindNextKeyCase {
    const char* name;
    Key key;
};

class FindNextKey : public ::testing::TestWithParam<FindNextKeyCase> {};

TEST_P(FindNextKey, AnyFormOfCFindsAgain) {
    // "k" stands in lines 2 and 4: F finds line 2, C goes on to line 4.
    auto doc = make_image_lines({"a", "k", "b", "k", "c"});
    ViewerRun run = run_viewer_with(doc, Script{} << "f" << "k" << keys::enter << GetParam().key);
    EXPECT_EQ(run.before_last_key().position(), "Row=0002,Col=001");
    EXPECT_EQ(run.after_keys().position(), "Row=0004,Col=001");
}

INSTANTIATE_TEST_SUITE_P(Cases, FindNextKey,
                         ::testing::Values(FindNextKeyCase{"Lower", {0x2E, 'c'}},
                                           FindNextKeyCase{"Upper", {0x2E, 'C'}},
                                           FindNextKeyCase{"Ctrl", {0x2E, 0x03}},
                                           FindNextKeyCase{"Alt", {0x2E, 0x00}}),
                         CaseName());

// ---- movement keys, on the grey keys and on the keypad ----

struct MoveKeyCase {
    const char* name;
    Key key;
    // The row and column text expected after the key, both counted from 1.
    const char* position;
};

class MovementKeys : public ::testing::TestWithParam<MoveKeyCase> {};

TEST_P(MovementKeys, MoveFromLine3Column41) {
    // 100 lines: entry_count 101, last full page from line 78.
    Script script{keys::down, keys::down, keys::right, keys::right};
    // Added last, so that before_last_key() is the common starting point: two Downs lead from row
    // 1 to 3, two Rights of 20 columns from column 1 to 41.
    script << GetParam().key;
    ViewerRun run = run_viewer_with(numbered_lines(100), script);
    EXPECT_EQ(run.before_last_key().position(), "Row=0003,Col=041");
    EXPECT_EQ(run.after_keys().position(), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovementKeys,
    ::testing::Values(MoveKeyCase{"Up", keys::up, "Row=0002,Col=041"},
                      MoveKeyCase{"Down", keys::down, "Row=0004,Col=041"},
                      MoveKeyCase{"PgUp", keys::page_up, "Row=0001,Col=041"},
                      MoveKeyCase{"PgDn", keys::page_down, "Row=0025,Col=041"},
                      MoveKeyCase{"Home", keys::home, "Row=0001,Col=001"},
                      MoveKeyCase{"End", keys::end, "Row=0078,Col=001"},
                      MoveKeyCase{"Left", keys::left, "Row=0003,Col=021"},
                      MoveKeyCase{"Right", keys::right, "Row=0003,Col=061"},
                      MoveKeyCase{"Keypad8", keys::keypad('8'), "Row=0002,Col=041"},
                      MoveKeyCase{"Keypad2", keys::keypad('2'), "Row=0004,Col=041"},
                      MoveKeyCase{"Keypad9", keys::keypad('9'), "Row=0001,Col=041"},
                      MoveKeyCase{"Keypad3", keys::keypad('3'), "Row=0025,Col=041"},
                      MoveKeyCase{"Keypad7", keys::keypad('7'), "Row=0001,Col=001"},
                      MoveKeyCase{"Keypad1", keys::keypad('1'), "Row=0078,Col=001"},
                      MoveKeyCase{"Keypad4", keys::keypad('4'), "Row=0003,Col=021"},
                      MoveKeyCase{"Keypad6", keys::keypad('6'), "Row=0003,Col=061"}),
    CaseName());

TEST(FunctionKeys, F1AndF10ChooseTheAnchorJump) {
    auto doc = make_image_lines({"top", "x", "~#1one", "y", "~#0ten"});
    EXPECT_EQ(run_viewer_with(doc, {keys::f(1)}).after_keys().position(), "Row=0003,Col=001");
    EXPECT_EQ(run_viewer_with(doc, {keys::f(10)}).after_keys().position(), "Row=0005,Col=001");
}

// ---- keys that do nothing ----

struct DroppedKeyCase {
    const char* name;
    Key key;
};

class DroppedKeys : public ::testing::TestWithParam<DroppedKeyCase> {};

TEST_P(DroppedKeys, DrawNothing) {
    // The document has an anchor '1' and '0', so a function key taken for
    // F1 or F10 would move the page. The scribble shows that no cell is
    // drawn, not even the status row, and the cursor stays where it was.
    auto doc = make_image_lines({"top", "x", "~#1one", "~#0ten", "y", "z"});
    // The scribble comes after the Down, whose drawing would otherwise cover it, and right before
    // the key under test.
    ViewerRun run = run_viewer_with(doc, {keys::down, keys::scribble, GetParam().key});
    const Snapshot& before = run.before_last_key();
    const Snapshot& after = run.after_keys();
    EXPECT_FALSE(run.quit_within_script);
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(holds_scribble_of(after, row, row)) << row;
    // The cursor is compared by itself, since the scribble tells only about cells.
    EXPECT_EQ(after.cursor_row, before.cursor_row);
    EXPECT_EQ(after.cursor_column, before.cursor_column);
}

// Serves both the test of each key alone and the test of all of them in one run, so a key added
// here is covered by both.
std::vector<DroppedKeyCase> dropped_keys() {
    // The function keys with Shift, Ctrl and Alt have ten scan codes in a row each, and both ends
    // are tried: Shift runs from 0x54 to 0x5D. The keypad's 5 comes with its digit and with 0.
    std::vector<DroppedKeyCase> cases = {
        {"Enter", keys::enter},
        {"Space", keys::space},
        {"Backspace", keys::backspace},
        {"Tab", keys::tab},
        {"Ins", keys::ins},
        {"Del", keys::del},
        {"Keypad5", keys::keypad('5')},
        {"Keypad5WithoutNumLock", {0x4C, 0x00}},
        {"KeypadMinus", {0x4A, '-'}},
        {"KeypadPlus", {0x4E, '+'}},
        {"ShiftF1", {0x54, 0}},
        {"CtrlF1", {0x5E, 0}},
        {"AltF1", {0x68, 0}},
        {"ShiftF10", {0x5D, 0}},
        {"CtrlF10", {0x67, 0}},
        {"AltF10", {0x71, 0}},
        {"F11", {0x85, 0}},
        {"F12", {0x86, 0}},
        {"CtrlHome", {0x77, 0}},
        {"CtrlEnd", {0x75, 0}},
        {"CtrlLeft", {0x73, 0}},
        {"CtrlRight", {0x74, 0}},
        {"CtrlPgUp", {0x84, 0}},
        {"CtrlPgDn", {0x76, 0}},
        {"AltDigitOnKeypad", {0x00, 'x'}},
    };
    static const char* const names[] = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5",
                                        "Digit6", "Digit7", "Digit8", "Digit9", "Digit0"};
    // The names and the digit string run in step: index 9 is Digit0 and '0'. These carry the same
    // characters as the keypad's digits, which do move the page, but other scan codes.
    for (int i = 0; i < 10; ++i) cases.push_back({names[i], keys::typed("1234567890"[i])});
    // The alphabet without c, f, n and t, which are commands.
    static const char* const letters[] = {"a", "b", "d", "e", "g", "h", "i", "j", "k", "l", "m",
                                          "o", "p", "q", "r", "s", "u", "v", "w", "x", "y", "z"};
    static const char* const letter_names[] = {
        "LetterA", "LetterB", "LetterD", "LetterE", "LetterG", "LetterH", "LetterI", "LetterJ",
        "LetterK", "LetterL", "LetterM", "LetterO", "LetterP", "LetterQ", "LetterR", "LetterS",
        "LetterU", "LetterV", "LetterW", "LetterX", "LetterY", "LetterZ"};
    // The 22 is the length of both letter arrays, which must keep the same order. A letter that
    // becomes a command has to leave both, and the count must drop with them, or the loop reads
    // past their ends.
    for (int i = 0; i < 22; ++i) cases.push_back({letter_names[i], keys::typed(letters[i][0])});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedKeys, ::testing::ValuesIn(dropped_keys()), CaseName());

// A plain TEST does not use the DroppedKeys class. The parameterised tests are registered as
// Cases/DroppedKeys, so the two suites stay apart.
TEST(DroppedKeys, ConsecutiveFramesAreEqual) {
    // Without the scribble: the frame after a run of dropped keys is the
    // frame before them, cell for cell.
    Script script{keys::down};
    for (const DroppedKeyCase& c : dropped_keys()) script << c.key;
    ViewerRun run = run_viewer_with(numbered_lines(40), script);
    // Frame 0 is the first drawing and frame 1 follows the Down, so at least three frames are
    // needed for one comparison. Without this check the loop could pass having compared nothing.
    ASSERT_GE(run.frames.size(), 3u);
    for (size_t i = 2; i <= run.script_end_frame; ++i) {
        EXPECT_TRUE(run.frames[i].same_cells(run.frames[1])) << "frame " << i;
    }
}

TEST(EscInTheMainLoop, QuitsAtOnce) {
    ViewerRun run = run_viewer_with(numbered_lines(40), {keys::down, keys::esc, keys::down,
                                                        keys::down});
    EXPECT_TRUE(run.quit_within_script);
    // Four keys are scripted and two are read, the Down and the Esc, so the last two Downs stay
    // unread.
    EXPECT_EQ(run.keys_left, 2u);
    // The first drawing and the one after the Down: Esc adds no frame.
    EXPECT_EQ(run.frames.size(), 2u);
}
}  // namespace
