#include "console/pc_keyboard.h"

#include "console/pc_keys.h"

namespace pc_keyboard {
namespace {
using namespace pc_key;

constexpr Key none{0, 0};

// The grey keys give character E0h alone, with Shift and with Ctrl; with
// Alt, character 0.
constexpr Forms grey(uint8_t scan, uint8_t ctrl_scan, uint8_t alt_scan) {
    return {{{scan, char_grey_key}, {scan, char_grey_key}, {ctrl_scan, char_grey_key}, {alt_scan, 0}}};
}
// F1 to F10 by number: four runs of ten.
constexpr Forms function_key(int n) {
    const auto past_f1 = static_cast<uint8_t>(n - 1);
    return {{{static_cast<uint8_t>(scan_f1 + past_f1), 0},
             {static_cast<uint8_t>(scan_shift_f1 + past_f1), 0},
             {static_cast<uint8_t>(scan_ctrl_f1 + past_f1), 0},
             {static_cast<uint8_t>(scan_alt_f1 + past_f1), 0}}};
}
// F11 and F12: each form's two codes lie side by side.
constexpr Forms f11_or_f12(int n) {
    const auto past_f11 = static_cast<uint8_t>(n - 11);
    return {{{static_cast<uint8_t>(scan_f11 + past_f11), 0},
             {static_cast<uint8_t>(scan_shift_f11 + past_f11), 0},
             {static_cast<uint8_t>(scan_ctrl_f11 + past_f11), 0},
             {static_cast<uint8_t>(scan_alt_f11 + past_f11), 0}}};
}
constexpr Forms forms(Key plain_form, Key shift_form, Key ctrl_form, Key alt_form) {
    return {{plain_form, shift_form, ctrl_form, alt_form}};
}

// The movement codes under the keypad's digits 0 to 9 and its point, and
// the Ctrl codes of the same keys.
constexpr uint8_t keypad_ctrl_scans[11] = {0x92, 0x75, 0x91, 0x76, 0x73, 0x8F, 0x74, 0x77, 0x8D, 0x84, 0x93};

// The main block's keys that type a character, US layout: what each types
// alone, and with Shift in the same place.
constexpr char unshifted_characters[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
constexpr char shifted_characters[] = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";

// The key's character alone, and its place in the lists above; -1 when c
// is no key's character.
int place_of(uint8_t c) {
    for (int i = 0; unshifted_characters[i] != 0; ++i) {
        if (static_cast<uint8_t>(unshifted_characters[i]) == c || static_cast<uint8_t>(shifted_characters[i]) == c) {
            return i;
        }
    }
    return -1;
}

// Ctrl with the keys that are not letters: those of @ [ \ ] ^ _ give
// their control character (Ctrl+2 character 0); the rest nothing.
Key ctrl_symbol_key(uint8_t scan, uint8_t base) {
    switch (base) {
        case '2': return {scan, 0x00};
        case '6': return {scan, 0x1E};
        case '-': return {scan, 0x1F};
        case '[': return {scan, 0x1B};
        case ']': return {scan, 0x1D};
        case '\\': return {scan, 0x1C};
        default: return none;
    }
}
}  // namespace

const Forms named_keys[named_count] = {
    grey(scan_up, 0x8D, 0x98),
    grey(scan_down, 0x91, 0xA0),
    grey(scan_right, 0x74, 0x9D),
    grey(scan_left, 0x73, 0x9B),
    grey(scan_home, 0x77, 0x97),
    grey(scan_end, 0x75, 0x9F),
    grey(scan_page_up, 0x84, 0x99),
    grey(scan_page_down, 0x76, 0xA1),
    grey(scan_ins, 0x92, 0xA2),
    grey(scan_del, 0x93, 0xA3),
    function_key(1), function_key(2), function_key(3), function_key(4), function_key(5),
    function_key(6), function_key(7), function_key(8), function_key(9), function_key(10),
    f11_or_f12(11), f11_or_f12(12),
    forms({scan_tab, char_tab}, {scan_tab, 0}, {0x94, 0}, {0xA5, 0}),
    forms({scan_enter, char_enter}, {scan_enter, char_enter}, {scan_enter, char_line_feed}, {scan_enter, 0}),
    forms({scan_backspace, char_backspace}, {scan_backspace, char_backspace}, {scan_backspace, char_delete},
          {scan_backspace, 0}),
    forms({scan_esc, char_esc}, {scan_esc, char_esc}, {scan_esc, char_esc}, {scan_esc, 0}),
    forms({scan_space, char_space}, {scan_space, char_space}, {scan_space, char_space}, {scan_space, char_space}),
    forms({0x37, '*'}, {0x37, '*'}, {0x96, 0}, {0x37, 0}),
    forms({0x4A, '-'}, {0x4A, '-'}, {0x8E, 0}, {0x4A, 0}),
    forms({0x4E, '+'}, {0x4E, '+'}, {0x90, 0}, {0x4E, 0}),
    forms({0xE0, '/'}, {0xE0, '/'}, {0x95, 0}, {0xA4, 0}),
    forms({0xE0, char_enter}, {0xE0, char_enter}, {0xE0, char_line_feed}, {0xA6, 0}),
};

const uint8_t keypad_scans[11] = {scan_ins,  scan_end,   scan_down, scan_page_down, scan_left, scan_keypad_5,
                                  scan_right, scan_home, scan_up,   scan_page_up,   scan_del};

const uint8_t ascii_scans[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

Key named_key(Named key, Form form) {
    return named_keys[key].form[form];
}

Key keypad_key(uint8_t digit, bool num_lock, Form form) {
    if (digit > keypad_point) return none;
    const uint8_t scan = keypad_scans[digit];
    const uint8_t typed = digit == keypad_point ? '.' : static_cast<uint8_t>('0' + digit);
    switch (form) {
        case plain: return {scan, num_lock ? typed : uint8_t{0}};
        case shift: return {scan, num_lock ? uint8_t{0} : typed};
        case ctrl: return {keypad_ctrl_scans[digit], 0};
        default: return none;
    }
}

Key character_key(uint8_t c, Form form) {
    const int place = place_of(c);
    if (place < 0) return none;
    if (c == ' ') return named_key(space, form);
    const auto base = static_cast<uint8_t>(unshifted_characters[place]);
    const uint8_t scan = ascii_scans[base - 0x20];
    const bool letter = base >= 'a' && base <= 'z';
    switch (form) {
        case plain: return {scan, base};
        case shift: return {scan, static_cast<uint8_t>(shifted_characters[place])};
        case ctrl: return letter ? Key{scan, static_cast<uint8_t>(base & 0x1F)} : ctrl_symbol_key(scan, base);
        default: break;
    }
    if (scan >= scan_1 && scan <= scan_equals) return {static_cast<uint8_t>(scan - scan_1 + scan_alt_1), 0};
    return {scan, 0};
}

uint8_t character_of_scan(uint8_t scan) {
    for (int i = 0; unshifted_characters[i] != 0; ++i) {
        const auto c = static_cast<uint8_t>(unshifted_characters[i]);
        if (ascii_scans[c - 0x20] == scan) return c;
    }
    return 0;
}

}  // namespace pc_keyboard
