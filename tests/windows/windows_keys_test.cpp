// Key events of the Windows console into PC scan and character codes:
// the codes the BIOS gives, whatever the console leaves out (Wine gives
// Esc with character 0) or adds (key presses of Shift alone).
#include <gtest/gtest.h>

#include "windows/windows_keys.h"

namespace {
using namespace console_key_state;

struct Case {
    const char* name;
    ConsoleKeyPress press;
    bool has_key;
    uint8_t scan, character;
};

// Virtual keys: 0x1B Esc, 0x0D Enter, 0x08 Backspace, 0x09 Tab, 0x21-0x28
// PgUp PgDn End Home Left Up Right Down, 0x2D Ins, 0x2E Del, 0x70 F1.
const Case cases[] = {
    {"EscWithNoCharacter", {0x1B, 0x01, 0, 0}, true, 0x01, 0x1B},
    {"EscWithItsCharacter", {0x1B, 0x01, 0x1B, 0}, true, 0x01, 0x1B},
    {"AltEsc", {0x1B, 0x01, 0, left_alt}, true, 0x01, 0x00},
    {"Enter", {0x0D, 0x1C, 0x0D, 0}, true, 0x1C, 0x0D},
    {"KeypadEnter", {0x0D, 0x1C, 0x0D, enhanced}, true, 0x1C, 0x0D},
    {"CtrlEnter", {0x0D, 0x1C, 0x0A, right_ctrl}, true, 0x1C, 0x0A},
    {"Backspace", {0x08, 0x0E, 0x08, 0}, true, 0x0E, 0x08},
    {"CtrlBackspace", {0x08, 0x0E, 0x7F, left_ctrl}, true, 0x0E, 0x7F},
    {"Tab", {0x09, 0x0F, 0x09, 0}, true, 0x0F, 0x09},
    {"ShiftTab", {0x09, 0x0F, 0x09, shift}, true, 0x0F, 0x00},
    {"CtrlTab", {0x09, 0x0F, 0x09, left_ctrl}, true, 0x94, 0x00},
    {"F1", {0x70, 0x3B, 0, 0}, true, 0x3B, 0},
    {"F10", {0x79, 0x44, 0, 0}, true, 0x44, 0},
    {"ShiftF1", {0x70, 0x3B, 0, shift}, true, 0x54, 0},
    {"CtrlF5", {0x74, 0x3F, 0, right_ctrl}, true, 0x62, 0},
    {"AltF10", {0x79, 0x44, 0, left_alt}, true, 0x71, 0},
    {"F11", {0x7A, 0x57, 0, 0}, true, 0x85, 0},
    {"ShiftF12", {0x7B, 0x58, 0, shift}, true, 0x88, 0},
    {"F13", {0x7C, 0x64, 0, 0}, false, 0, 0},
    {"Home", {0x24, 0x47, 0, enhanced}, true, 0x47, 0},
    {"End", {0x23, 0x4F, 0, enhanced}, true, 0x4F, 0},
    {"PgUp", {0x21, 0x49, 0, enhanced}, true, 0x49, 0},
    {"PgDn", {0x22, 0x51, 0, enhanced}, true, 0x51, 0},
    {"Up", {0x26, 0x48, 0, enhanced}, true, 0x48, 0},
    {"Down", {0x28, 0x50, 0, enhanced}, true, 0x50, 0},
    {"Left", {0x25, 0x4B, 0, enhanced}, true, 0x4B, 0},
    {"Right", {0x27, 0x4D, 0, enhanced}, true, 0x4D, 0},
    {"Ins", {0x2D, 0x52, 0, enhanced}, true, 0x52, 0},
    {"Del", {0x2E, 0x53, 0, enhanced}, true, 0x53, 0},
    {"ShiftDown", {0x28, 0x50, 0, shift | enhanced}, true, 0x50, 0},
    {"CtrlHome", {0x24, 0x47, 0, left_ctrl}, true, 0x77, 0},
    {"CtrlPgUp", {0x21, 0x49, 0, left_ctrl}, true, 0x84, 0},
    {"CtrlRight", {0x27, 0x4D, 0, left_ctrl}, true, 0x74, 0},
    {"AltDel", {0x2E, 0x53, 0, left_alt | enhanced}, true, 0xA3, 0},
    {"KeypadFiveNoNumLock", {0x0C, 0x4C, 0, 0}, true, 0x4C, 0},
    {"KeypadFiveNumLock", {0x65, 0x4C, '5', 0}, true, 0x4C, '5'},
    {"KeypadZeroNumLock", {0x60, 0x52, '0', 0}, true, 0x52, '0'},
    {"LetterN", {0x4E, 0x31, 'n', 0}, true, 0x31, 'n'},
    {"ShiftN", {0x4E, 0x31, 'N', shift}, true, 0x31, 'N'},
    {"CtrlF", {0x46, 0x21, 0x06, left_ctrl}, true, 0x21, 0x06},
    {"AltF", {0x46, 0x21, 'f', left_alt}, true, 0x21, 0x00},
    {"AltOne", {0x31, 0x02, '1', left_alt}, true, 0x78, 0x00},
    {"AltEquals", {0xBB, 0x0D, '=', left_alt}, true, 0x83, 0x00},
    {"Space", {0x20, 0x39, ' ', 0}, true, 0x39, ' '},
    {"AccentedLetter", {0xDE, 0x28, 0x00E9, 0}, true, 0x28, 0x82},  // e acute, byte 82h
    {"CharacterOutsideCodePage", {0x00, 0x00, 0x20AC, 0}, true, 0x00, 0x00},
    {"ShiftAlone", {0x10, 0x2A, 0, shift}, false, 0, 0},
    {"CtrlAlone", {0x11, 0x1D, 0, left_ctrl}, false, 0, 0},
    {"AltAlone", {0x12, 0x38, 0, left_alt}, false, 0, 0},
    {"CapsLock", {0x14, 0x3A, 0, 0}, false, 0, 0},
    {"CtrlDigitWithoutControlCharacter", {0x31, 0x02, 0, left_ctrl}, false, 0, 0},
};

class KeyTranslationTest : public testing::TestWithParam<Case> {};

TEST_P(KeyTranslationTest, GivesThePcCodes) {
    const Case& c = GetParam();
    KeyTranslation t = translate_key_press(c.press);
    ASSERT_EQ(t.has_key, c.has_key);
    if (!c.has_key) return;
    EXPECT_EQ(t.key.scan, c.scan);
    EXPECT_EQ(t.key.character, c.character);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });
}  // namespace
