// Keys of the PC keyboard (US layout) read with Shift, Ctrl or Alt, and
// the scan and character codes the BIOS keyboard service gives for them:
// one table that every build's key translation is checked against (the
// terminal decoder, the Windows console's translation and the web page),
// each through the input its platform would deliver for the key. A
// translation that gives anything else for a key it can be told fails.
#pragma once
#include <cstdint>
#include <vector>

#include "console/pc_keyboard.h"

namespace pagina_test {

// One row holds the input to feed in (kind, key, form, num_lock) and then the answer to expect
// (has_key, scan, character). The CtrlF row, for example, says that the key 'f' with Ctrl must
// give scan 0x21 and character 0x06. The table fills its rows by position, so a field added or
// moved here shifts the meaning of the values in every row.
struct PcKeyCase {
    // The keypad's star, minus, plus, slash and Enter are filed under named. The keypad kind is
    // left to the digits and the point, the keys whose result depends on Num Lock.
    enum Kind : uint8_t { named, keypad, typing };
    // Modifier first, key next, NumLock last, as in ShiftKeypad8NumLock. The names in the table
    // are all different, so a name is enough to tell which case failed.
    const char* name;
    // Look at this before using key, because the same number can stand for different keys: 8 under
    // keypad is the digit key 8, while the typing kind would hold that digit as the character '8',
    // which is 0x38.
    Kind kind;
    // For typing rows this stays the unshifted character whatever the form: ShiftDigit1 has '1'
    // here and '!' in character, and ShiftN has 'n' here and 'N' there. A test has to apply the
    // modifier itself when its platform delivers the finished character.
    uint8_t key;  // a pc_keyboard::Named, a keypad digit (10: the point), or the key's ASCII character alone
    // Shift on a typing key changes the character and keeps the scan code. Ctrl on a letter keeps
    // the low five bits: 'n' is 0x6E and gives 0x0E. CtrlDigit6 and CtrlMinus follow the shifted
    // characters instead: '^' is 0x5E and gives 0x1E, '_' is 0x5F and gives 0x1F. Alt clears a
    // letter's character and keeps its scan, but moves the digit row to scan codes of its own, so
    // Digit1 goes from 0x02 to 0x78.
    pc_keyboard::Form form;
    // Shift reverses the effect of Num Lock: keypad 8 gives '8' with exactly one of the two and
    // character 0 with both or neither. Ctrl overrides it, so CtrlKeypad8 expects 0x8D in both
    // states. Named and typing rows keep this false.
    bool num_lock;  // keypad only
    // When false, scan and character are zero only to fill the row and are not an expected key.
    // Character 0 by itself does not mean no key: CtrlDigit2 is a real key with scan 0x03 and
    // character 0, while CtrlDigit1 gives nothing. Alt with a keypad digit gives nothing at once
    // because the BIOS collects those digits into a character code.
    bool has_key;   // false: the BIOS gives no key
    // Both are needed to tell keys apart. Up and keypad 8 without Num Lock share scan 0x48, and
    // only the character, 0xE0 against 0x00, separates them. The keypad's slash and Enter carry
    // 0xE0 in the scan instead, with the ordinary character beside it. With Alt the grey keys have
    // character 0 and a different scan, such as 0x98 for AltUp.
    uint8_t scan, character;
};

// Being inline, the function can be included by several source files of one program, and they all
// share a single table. It is built at the first call.
inline const std::vector<PcKeyCase>& pc_key_cases() {
    using namespace pc_keyboard;
    using K = PcKeyCase;
    // A selection, not every key in every form: Left and Right appear with Ctrl and Alt only.
    // Function keys follow runs that help check a new row. F1 to F10 count up from 0x3B plain,
    // 0x54 with Shift, 0x5E with Ctrl and 0x68 with Alt, so ShiftF4 is 0x54 + 3 = 0x57. F11 and
    // F12 go in pairs from 0x85 in the same order of forms, so CtrlF12 is 0x85 + 4 + 1 = 0x8A.
    static const std::vector<PcKeyCase> cases = {
        // The grey cursor and editing keys: E0h alone, with Shift and Ctrl.
        {"Up", K::named, Named::up, plain, false, true, 0x48, 0xE0},
        {"ShiftUp", K::named, Named::up, shift, false, true, 0x48, 0xE0},
        {"CtrlUp", K::named, Named::up, ctrl, false, true, 0x8D, 0xE0},
        {"AltUp", K::named, Named::up, alt, false, true, 0x98, 0x00},
        {"Down", K::named, Named::down, plain, false, true, 0x50, 0xE0},
        {"CtrlDown", K::named, Named::down, ctrl, false, true, 0x91, 0xE0},
        {"AltDown", K::named, Named::down, alt, false, true, 0xA0, 0x00},
        {"CtrlLeft", K::named, Named::left, ctrl, false, true, 0x73, 0xE0},
        {"AltLeft", K::named, Named::left, alt, false, true, 0x9B, 0x00},
        {"CtrlRight", K::named, Named::right, ctrl, false, true, 0x74, 0xE0},
        {"AltRight", K::named, Named::right, alt, false, true, 0x9D, 0x00},
        {"Home", K::named, Named::home, plain, false, true, 0x47, 0xE0},
        {"CtrlHome", K::named, Named::home, ctrl, false, true, 0x77, 0xE0},
        {"AltHome", K::named, Named::home, alt, false, true, 0x97, 0x00},
        {"End", K::named, Named::end, plain, false, true, 0x4F, 0xE0},
        {"CtrlEnd", K::named, Named::end, ctrl, false, true, 0x75, 0xE0},
        {"AltEnd", K::named, Named::end, alt, false, true, 0x9F, 0x00},
        {"PgUp", K::named, Named::page_up, plain, false, true, 0x49, 0xE0},
        {"CtrlPgUp", K::named, Named::page_up, ctrl, false, true, 0x84, 0xE0},
        {"AltPgUp", K::named, Named::page_up, alt, false, true, 0x99, 0x00},
        {"PgDn", K::named, Named::page_down, plain, false, true, 0x51, 0xE0},
        {"ShiftPgDn", K::named, Named::page_down, shift, false, true, 0x51, 0xE0},
        {"CtrlPgDn", K::named, Named::page_down, ctrl, false, true, 0x76, 0xE0},
        {"AltPgDn", K::named, Named::page_down, alt, false, true, 0xA1, 0x00},
        {"Ins", K::named, Named::insert, plain, false, true, 0x52, 0xE0},
        {"CtrlIns", K::named, Named::insert, ctrl, false, true, 0x92, 0xE0},
        {"AltIns", K::named, Named::insert, alt, false, true, 0xA2, 0x00},
        {"Del", K::named, Named::del, plain, false, true, 0x53, 0xE0},
        {"CtrlDel", K::named, Named::del, ctrl, false, true, 0x93, 0xE0},
        {"AltDel", K::named, Named::del, alt, false, true, 0xA3, 0x00},
        // Function keys.
        {"F1", K::named, Named::f1, plain, false, true, 0x3B, 0x00},
        {"ShiftF1", K::named, Named::f1, shift, false, true, 0x54, 0x00},
        {"CtrlF1", K::named, Named::f1, ctrl, false, true, 0x5E, 0x00},
        {"AltF1", K::named, Named::f1, alt, false, true, 0x68, 0x00},
        {"F4", K::named, Named::f4, plain, false, true, 0x3E, 0x00},
        {"ShiftF4", K::named, Named::f4, shift, false, true, 0x57, 0x00},
        {"F5", K::named, Named::f5, plain, false, true, 0x3F, 0x00},
        {"CtrlF5", K::named, Named::f5, ctrl, false, true, 0x62, 0x00},
        {"F10", K::named, Named::f10, plain, false, true, 0x44, 0x00},
        {"ShiftF10", K::named, Named::f10, shift, false, true, 0x5D, 0x00},
        {"CtrlF10", K::named, Named::f10, ctrl, false, true, 0x67, 0x00},
        {"AltF10", K::named, Named::f10, alt, false, true, 0x71, 0x00},
        {"F11", K::named, Named::f11, plain, false, true, 0x85, 0x00},
        {"ShiftF11", K::named, Named::f11, shift, false, true, 0x87, 0x00},
        {"CtrlF12", K::named, Named::f12, ctrl, false, true, 0x8A, 0x00},
        {"AltF12", K::named, Named::f12, alt, false, true, 0x8C, 0x00},
        // The main block's keys with a control function.
        {"Esc", K::named, Named::escape, plain, false, true, 0x01, 0x1B},
        {"AltEsc", K::named, Named::escape, alt, false, true, 0x01, 0x00},
        {"Enter", K::named, Named::enter, plain, false, true, 0x1C, 0x0D},
        {"ShiftEnter", K::named, Named::enter, shift, false, true, 0x1C, 0x0D},
        {"CtrlEnter", K::named, Named::enter, ctrl, false, true, 0x1C, 0x0A},
        {"AltEnter", K::named, Named::enter, alt, false, true, 0x1C, 0x00},
        {"Backspace", K::named, Named::backspace, plain, false, true, 0x0E, 0x08},
        {"CtrlBackspace", K::named, Named::backspace, ctrl, false, true, 0x0E, 0x7F},
        {"AltBackspace", K::named, Named::backspace, alt, false, true, 0x0E, 0x00},
        {"Tab", K::named, Named::tab, plain, false, true, 0x0F, 0x09},
        {"ShiftTab", K::named, Named::tab, shift, false, true, 0x0F, 0x00},
        {"CtrlTab", K::named, Named::tab, ctrl, false, true, 0x94, 0x00},
        {"AltTab", K::named, Named::tab, alt, false, true, 0xA5, 0x00},
        {"Space", K::named, Named::space, plain, false, true, 0x39, 0x20},
        {"CtrlSpace", K::named, Named::space, ctrl, false, true, 0x39, 0x20},
        {"AltSpace", K::named, Named::space, alt, false, true, 0x39, 0x20},
        // The keypad's other keys.
        {"KeypadStar", K::named, Named::keypad_star, plain, false, true, 0x37, '*'},
        {"CtrlKeypadStar", K::named, Named::keypad_star, ctrl, false, true, 0x96, 0x00},
        {"KeypadMinus", K::named, Named::keypad_minus, plain, false, true, 0x4A, '-'},
        {"CtrlKeypadMinus", K::named, Named::keypad_minus, ctrl, false, true, 0x8E, 0x00},
        {"AltKeypadPlus", K::named, Named::keypad_plus, alt, false, true, 0x4E, 0x00},
        {"KeypadSlash", K::named, Named::keypad_slash, plain, false, true, 0xE0, '/'},
        {"AltKeypadSlash", K::named, Named::keypad_slash, alt, false, true, 0xA4, 0x00},
        {"KeypadEnter", K::named, Named::keypad_enter, plain, false, true, 0xE0, 0x0D},
        {"CtrlKeypadEnter", K::named, Named::keypad_enter, ctrl, false, true, 0xE0, 0x0A},
        // The keypad's digits, with Num Lock off and on.
        {"Keypad8", K::keypad, 8, plain, false, true, 0x48, 0x00},
        {"ShiftKeypad8", K::keypad, 8, shift, false, true, 0x48, '8'},
        {"CtrlKeypad8", K::keypad, 8, ctrl, false, true, 0x8D, 0x00},
        {"AltKeypad8", K::keypad, 8, alt, false, false, 0, 0},
        {"Keypad8NumLock", K::keypad, 8, plain, true, true, 0x48, '8'},
        {"ShiftKeypad8NumLock", K::keypad, 8, shift, true, true, 0x48, 0x00},
        {"CtrlKeypad8NumLock", K::keypad, 8, ctrl, true, true, 0x8D, 0x00},
        {"Keypad5", K::keypad, 5, plain, false, true, 0x4C, 0x00},
        {"CtrlKeypad5", K::keypad, 5, ctrl, false, true, 0x8F, 0x00},
        {"AltKeypad5", K::keypad, 5, alt, false, false, 0, 0},
        {"Keypad5NumLock", K::keypad, 5, plain, true, true, 0x4C, '5'},
        {"Keypad0NumLock", K::keypad, 0, plain, true, true, 0x52, '0'},
        {"CtrlKeypad1", K::keypad, 1, ctrl, false, true, 0x75, 0x00},
        {"CtrlKeypad3NumLock", K::keypad, 3, ctrl, true, true, 0x76, 0x00},
        {"KeypadPoint", K::keypad, 10, plain, false, true, 0x53, 0x00},
        {"KeypadPointNumLock", K::keypad, 10, plain, true, true, 0x53, '.'},
        // Character keys.
        {"LetterN", K::typing, 'n', plain, false, true, 0x31, 'n'},
        {"ShiftN", K::typing, 'n', shift, false, true, 0x31, 'N'},
        {"CtrlN", K::typing, 'n', ctrl, false, true, 0x31, 0x0E},
        {"AltN", K::typing, 'n', alt, false, true, 0x31, 0x00},
        {"CtrlF", K::typing, 'f', ctrl, false, true, 0x21, 0x06},
        {"AltF", K::typing, 'f', alt, false, true, 0x21, 0x00},
        {"Digit1", K::typing, '1', plain, false, true, 0x02, '1'},
        {"ShiftDigit1", K::typing, '1', shift, false, true, 0x02, '!'},
        {"CtrlDigit1", K::typing, '1', ctrl, false, false, 0, 0},
        {"AltDigit1", K::typing, '1', alt, false, true, 0x78, 0x00},
        {"CtrlDigit2", K::typing, '2', ctrl, false, true, 0x03, 0x00},
        {"CtrlDigit6", K::typing, '6', ctrl, false, true, 0x07, 0x1E},
        {"AltDigit0", K::typing, '0', alt, false, true, 0x81, 0x00},
        {"CtrlMinus", K::typing, '-', ctrl, false, true, 0x0C, 0x1F},
        {"AltMinus", K::typing, '-', alt, false, true, 0x82, 0x00},
        {"ShiftEquals", K::typing, '=', shift, false, true, 0x0D, '+'},
        {"AltEquals", K::typing, '=', alt, false, true, 0x83, 0x00},
        {"CtrlBracket", K::typing, '[', ctrl, false, true, 0x1A, 0x1B},
        {"ShiftBracket", K::typing, '[', shift, false, true, 0x1A, '{'},
        {"CtrlBackslash", K::typing, '\\', ctrl, false, true, 0x2B, 0x1C},
        {"CtrlCloseBracket", K::typing, ']', ctrl, false, true, 0x1B, 0x1D},
        {"Semicolon", K::typing, ';', plain, false, true, 0x27, ';'},
        {"ShiftQuote", K::typing, '\'', shift, false, true, 0x28, '"'},
        {"CtrlSemicolon", K::typing, ';', ctrl, false, false, 0, 0},
        {"AltSlash", K::typing, '/', alt, false, true, 0x35, 0x00},
        {"ShiftGrave", K::typing, '`', shift, false, true, 0x29, '~'},
        {"ShiftComma", K::typing, ',', shift, false, true, 0x33, '<'},
    };
    // The table is static, so callers may keep the reference or pointers to its rows after the
    // call.
    return cases;
}

}  // namespace pagina_test
