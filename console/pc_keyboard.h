// The PC keyboard, US layout, as the BIOS keyboard service's enhanced
// functions report it: for each key alone and with Shift, Ctrl or Alt, the
// scan code and character it gives, or nothing. Every build that turns a
// platform's key events into PC keys reads them here (the web page a copy
// generated from this table at build time), so they cannot disagree.
//
// Where more than one of Shift, Ctrl and Alt is held, Alt wins over Ctrl
// and Ctrl over Shift.
#pragma once
#include <stdint.h>

#include "console/console.h"

namespace pc_keyboard {

// The shift state a key is read with.
enum Form : uint8_t { plain, shift, ctrl, alt, form_count };

// The keys whose codes are not those of a character: the grey cursor and
// editing block, the function keys, the main block's keys with a control
// function, and the keypad's keys that are neither digit nor point.
enum Named : uint8_t {
    up, down, right, left, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    tab, enter, backspace, escape, space,
    keypad_star, keypad_minus, keypad_plus, keypad_slash, keypad_enter,
    named_count
};

// A key's four forms. A form the BIOS gives nothing for is {0, 0}.
struct Forms {
    Key form[form_count];
};
extern const Forms named_keys[named_count];

// The keypad's keys that carry a digit: 0 to 9, and the point as 10. With
// Num Lock off they are the movement keys printed on them (character 0,
// where the grey block gives E0h) and Shift types the digit; Num Lock
// turns that round. Ctrl gives the movement key's Ctrl code either way;
// Alt gives no key, the digits being taken into a character code typed
// with Alt held.
constexpr uint8_t keypad_point = 10;
extern const uint8_t keypad_scans[11];

// Printable ASCII 0x20 to 0x7E: the scan code of the key that types it.
extern const uint8_t ascii_scans[95];

// Whether the BIOS gives a key for this form at all.
constexpr bool is_key(Key key) {
    return key.scan != 0 || key.character != 0;
}

Key named_key(Named key, Form form);
Key keypad_key(uint8_t digit, bool num_lock, Form form);

// The key that types printable ASCII c, read with the form: Shift types
// c's shifted character ('a' gives 'A', '1' gives '!'); Ctrl gives the
// control character of the letters and of @ [ \ ] ^ _ (on 2, the
// brackets, backslash, 6 and minus) and nothing for the other keys; Alt
// gives the key's scan code with character 0, the top row 1 to = codes of
// their own (78h to 83h). c is taken as the key, whichever of its two
// characters it is.
Key character_key(uint8_t c, Form form);

// The character the key of this scan code types alone (US layout), or 0.
uint8_t character_of_scan(uint8_t scan);

// The form of the strongest shift held.
constexpr Form form_of(bool shift_held, bool ctrl_held, bool alt_held) {
    return alt_held ? alt : ctrl_held ? ctrl : shift_held ? shift : plain;
}

}  // namespace pc_keyboard
