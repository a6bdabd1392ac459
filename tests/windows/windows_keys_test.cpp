// Key events of the Windows console into PC scan and character codes:
// the codes the BIOS gives, whatever the console leaves out (Wine gives
// Esc with character 0) or adds (key presses of Shift alone). The grey
// keys (enhanced) give E0h as on the enhanced keyboard; the keypad's the
// codes of its keys, by Num Lock.
#include <gtest/gtest.h>

#include "windows/windows_keys.h"

#include "support/pc_key_cases.h"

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
    {"KeypadEnter", {0x0D, 0x1C, 0x0D, enhanced}, true, 0xE0, 0x0D},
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
    {"Home", {0x24, 0x47, 0, enhanced}, true, 0x47, 0xE0},
    {"End", {0x23, 0x4F, 0, enhanced}, true, 0x4F, 0xE0},
    {"PgUp", {0x21, 0x49, 0, enhanced}, true, 0x49, 0xE0},
    {"PgDn", {0x22, 0x51, 0, enhanced}, true, 0x51, 0xE0},
    {"Up", {0x26, 0x48, 0, enhanced}, true, 0x48, 0xE0},
    {"Down", {0x28, 0x50, 0, enhanced}, true, 0x50, 0xE0},
    {"Left", {0x25, 0x4B, 0, enhanced}, true, 0x4B, 0xE0},
    {"Right", {0x27, 0x4D, 0, enhanced}, true, 0x4D, 0xE0},
    {"Ins", {0x2D, 0x52, 0, enhanced}, true, 0x52, 0xE0},
    {"Del", {0x2E, 0x53, 0, enhanced}, true, 0x53, 0xE0},
    {"ShiftDown", {0x28, 0x50, 0, shift | enhanced}, true, 0x50, 0xE0},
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
    {"CharacterOutsideCodePage", {0x00, 0x00, 0x20AC, 0}, false, 0x00, 0x00},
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
// The key event the Windows console gives for a key of the PC keyboard
// table: its virtual key, scan code, character and state.
struct NamedEvent {
    uint8_t key;
    uint16_t virtual_key;
    uint16_t scan;
    uint16_t character;
    bool enhanced;
};
constexpr NamedEvent named_events[] = {
    {pc_keyboard::up, 0x26, 0x48, 0, true},        {pc_keyboard::down, 0x28, 0x50, 0, true},
    {pc_keyboard::right, 0x27, 0x4D, 0, true},     {pc_keyboard::left, 0x25, 0x4B, 0, true},
    {pc_keyboard::home, 0x24, 0x47, 0, true},      {pc_keyboard::end, 0x23, 0x4F, 0, true},
    {pc_keyboard::page_up, 0x21, 0x49, 0, true},   {pc_keyboard::page_down, 0x22, 0x51, 0, true},
    {pc_keyboard::insert, 0x2D, 0x52, 0, true},    {pc_keyboard::del, 0x2E, 0x53, 0, true},
    {pc_keyboard::f1, 0x70, 0x3B, 0, false},       {pc_keyboard::f4, 0x73, 0x3E, 0, false},
    {pc_keyboard::f5, 0x74, 0x3F, 0, false},       {pc_keyboard::f10, 0x79, 0x44, 0, false},
    {pc_keyboard::f11, 0x7A, 0x57, 0, false},      {pc_keyboard::f12, 0x7B, 0x58, 0, false},
    {pc_keyboard::escape, 0x1B, 0x01, 0x1B, false}, {pc_keyboard::enter, 0x0D, 0x1C, 0x0D, false},
    {pc_keyboard::backspace, 0x08, 0x0E, 0x08, false}, {pc_keyboard::tab, 0x09, 0x0F, 0x09, false},
    {pc_keyboard::space, 0x20, 0x39, 0x20, false}, {pc_keyboard::keypad_star, 0x6A, 0x37, '*', false},
    {pc_keyboard::keypad_minus, 0x6D, 0x4A, '-', false}, {pc_keyboard::keypad_plus, 0x6B, 0x4E, '+', false},
    {pc_keyboard::keypad_slash, 0x6F, 0x35, '/', true}, {pc_keyboard::keypad_enter, 0x0D, 0x1C, 0x0D, true},
};
// The keypad's keys by digit (10 the point): the movement key's virtual
// key and the scan code.
constexpr uint16_t keypad_virtual_keys[11] = {0x2D, 0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21, 0x2E};
constexpr uint16_t keypad_scans[11] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x53};

uint32_t state_of(pc_keyboard::Form form) {
    switch (form) {
        case pc_keyboard::shift: return shift;
        case pc_keyboard::ctrl: return left_ctrl;
        case pc_keyboard::alt: return left_alt;
        default: return 0;
    }
}

// The virtual key of a main-block key of the US layout, by its character.
uint16_t virtual_key_of(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c;
    constexpr struct {
        char c;
        uint16_t virtual_key;
    } oem[] = {{';', 0xBA}, {'=', 0xBB}, {',', 0xBC}, {'-', 0xBD}, {'.', 0xBE}, {'/', 0xBF},
               {'`', 0xC0}, {'[', 0xDB}, {'\\', 0xDC}, {']', 0xDD}, {'\'', 0xDE}};
    for (const auto& k : oem) {
        if (static_cast<uint8_t>(k.c) == c) return k.virtual_key;
    }
    return 0;
}

// What the console gives as the character of a main-block key with Ctrl.
uint16_t console_ctrl_character(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c & 0x1F);
    switch (c) {
        case '[': return 0x1B;
        case ']': return 0x1D;
        case '\\': return 0x1C;
        case '6': return 0x1E;
        case '-': return 0x1F;
        default: return 0;
    }
}

ConsoleKeyPress console_event(const pagina_test::PcKeyCase& c) {
    using K = pagina_test::PcKeyCase;
    const uint32_t state = state_of(c.form);
    if (c.kind == K::named) {
        for (const NamedEvent& e : named_events) {
            if (e.key != c.key) continue;
            uint16_t character = e.character;
            if (c.form == pc_keyboard::ctrl && c.key == pc_keyboard::enter) character = 0x0A;
            if (c.form == pc_keyboard::ctrl && c.key == pc_keyboard::backspace) character = 0x7F;
            return {e.virtual_key, e.scan, character, state | (e.enhanced ? enhanced : 0u)};
        }
        ADD_FAILURE() << c.name << " has no console event in the test's table";
        return {};
    }
    if (c.kind == K::keypad) {
        const uint16_t digit_key = c.key == pc_keyboard::keypad_point ? 0x6E : static_cast<uint16_t>(0x60 + c.key);
        const uint16_t typed = c.key == pc_keyboard::keypad_point ? '.' : static_cast<uint16_t>('0' + c.key);
        // With Num Lock on the console gives the digit's own virtual key,
        // but with Shift, which gives the movement key.
        if (c.num_lock && c.form != pc_keyboard::shift) {
            return {digit_key, keypad_scans[c.key], c.form == pc_keyboard::plain ? typed : uint16_t{0},
                    state | num_lock};
        }
        return {keypad_virtual_keys[c.key], keypad_scans[c.key], 0, state | (c.num_lock ? num_lock : 0u)};
    }
    uint16_t character = c.key;
    if (c.form == pc_keyboard::shift) character = c.character;
    if (c.form == pc_keyboard::ctrl) character = console_ctrl_character(c.key);
    return {virtual_key_of(c.key), pc_keyboard::ascii_scans[c.key - 0x20], character, state};
}

// Alt held while digits are typed on the keypad: the console reports the
// character they make on Alt's release; that is the key, with scan code
// 0. Other releases give nothing.
TEST(KeyTranslation, AltReleasedAfterKeypadDigitsGivesTheirCharacter) {
    const struct {
        const char* name;
        ConsoleKeyPress release;
        bool has_key;
        uint8_t character;
    } releases[] = {
        {"AltKeypad65", {0x12, 0x38, 'A', 0}, true, 'A'},
        {"AltKeypad130", {0x12, 0x38, 0x00E9, 0}, true, 0x82},  // e acute, byte 82h
        {"AltKeypad1", {0x12, 0x38, 0x263A, 0}, true, 0x01},    // the smiley of byte 1
        {"AltAlone", {0x12, 0x38, 0, 0}, false, 0},
        {"LetterReleased", {0x41, 0x1E, 'a', 0}, false, 0},
        {"AltOutsideCodePage", {0x12, 0x38, 0x20AC, 0}, false, 0},
    };
    for (const auto& c : releases) {
        SCOPED_TRACE(c.name);
        KeyTranslation t = translate_key_release(c.release);
        ASSERT_EQ(t.has_key, c.has_key);
        if (!c.has_key) continue;
        EXPECT_EQ(t.key.scan, 0);
        EXPECT_EQ(t.key.character, c.character);
    }
}

TEST(KeyTranslation, GivesWhatTheBiosGivesForEveryKey) {
    for (const pagina_test::PcKeyCase& c : pagina_test::pc_key_cases()) {
        SCOPED_TRACE(c.name);
        KeyTranslation t = translate_key_press(console_event(c));
        ASSERT_EQ(t.has_key, c.has_key);
        if (!c.has_key) continue;
        EXPECT_EQ(t.key.scan, c.scan);
        EXPECT_EQ(t.key.character, c.character);
    }
}
}  // namespace
