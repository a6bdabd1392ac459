// The PC keyboard's codes as the BIOS keyboard service reports them: the
// scan (position) code of each key the viewer and the terminal layer know,
// and the character codes of the keys that have one. Function keys come in
// runs in order: F1 3Bh ... F10 44h, Shift+F1 54h ..., Ctrl+F1 5Eh ...,
// Alt+F1 68h ...; F11 and F12 lie apart, each form one after the other.
#pragma once
#include <stdint.h>

namespace pc_key {
// Scan codes.
constexpr uint8_t scan_esc = 0x01;
constexpr uint8_t scan_1 = 0x02;  // the top row: 1 is 02h ... 9 is 0Ah, 0 is 0Bh, = is 0Dh
constexpr uint8_t scan_0 = 0x0B;
constexpr uint8_t scan_equals = 0x0D;
constexpr uint8_t scan_backspace = 0x0E;
constexpr uint8_t scan_tab = 0x0F;
constexpr uint8_t scan_t = 0x14;
constexpr uint8_t scan_enter = 0x1C;
constexpr uint8_t scan_f = 0x21;
constexpr uint8_t scan_c = 0x2E;
constexpr uint8_t scan_n = 0x31;
constexpr uint8_t scan_space = 0x39;
constexpr uint8_t scan_f1 = 0x3B;
constexpr uint8_t scan_f10 = 0x44;
constexpr uint8_t scan_home = 0x47;
constexpr uint8_t scan_up = 0x48;
constexpr uint8_t scan_page_up = 0x49;
constexpr uint8_t scan_left = 0x4B;
constexpr uint8_t scan_keypad_5 = 0x4C;
constexpr uint8_t scan_right = 0x4D;
constexpr uint8_t scan_end = 0x4F;
constexpr uint8_t scan_down = 0x50;
constexpr uint8_t scan_page_down = 0x51;
constexpr uint8_t scan_ins = 0x52;
constexpr uint8_t scan_del = 0x53;
constexpr uint8_t scan_shift_f1 = 0x54;
constexpr uint8_t scan_ctrl_f1 = 0x5E;
constexpr uint8_t scan_alt_f1 = 0x68;
constexpr uint8_t scan_alt_1 = 0x78;  // Alt with the top row: 1 is 78h ... = is 83h
constexpr uint8_t scan_f11 = 0x85;
constexpr uint8_t scan_f12 = 0x86;
constexpr uint8_t scan_shift_f11 = 0x87;
constexpr uint8_t scan_ctrl_f11 = 0x89;
constexpr uint8_t scan_alt_f11 = 0x8B;

// F1 to F10 by number (1 to 10).
constexpr uint8_t scan_of_f(int number) {
    return static_cast<uint8_t>(scan_f1 + number - 1);
}

// Character codes.
constexpr uint8_t char_backspace = 0x08;
constexpr uint8_t char_tab = 0x09;
constexpr uint8_t char_line_feed = 0x0A;  // Ctrl+Enter, Ctrl+J
constexpr uint8_t char_enter = 0x0D;
constexpr uint8_t char_esc = 0x1B;
constexpr uint8_t char_space = 0x20;
constexpr uint8_t char_delete = 0x7F;  // what most terminals send for Backspace
constexpr uint8_t char_grey_key = 0xE0;  // the grey cursor keys of the enhanced keyboard
}  // namespace pc_key
