// The PC keyboard's codes as the BIOS keyboard service reports them: the
// scan (position) code of each key the viewer knows, and the character
// codes of the keys that have one. Shift, Ctrl and Alt forms of F1-F10
// have codes of their own (Shift+F1 is 54h, Ctrl+F1 5Eh, Alt+F1 68h, each
// run of ten in order).
#pragma once
#include <stdint.h>

namespace pc_key {
// Scan codes.
constexpr uint8_t scan_esc = 0x01;
constexpr uint8_t scan_1 = 0x02;  // the top row: 1 is 02h ... 9 is 0Ah, 0 is 0Bh
constexpr uint8_t scan_0 = 0x0B;
constexpr uint8_t scan_backspace = 0x0E;
constexpr uint8_t scan_tab = 0x0F;
constexpr uint8_t scan_t = 0x14;
constexpr uint8_t scan_enter = 0x1C;
constexpr uint8_t scan_f = 0x21;
constexpr uint8_t scan_c = 0x2E;
constexpr uint8_t scan_n = 0x31;
constexpr uint8_t scan_space = 0x39;
constexpr uint8_t scan_f1 = 0x3B;  // F1 3Bh ... F10 44h
constexpr uint8_t scan_f10 = 0x44;
constexpr uint8_t scan_home = 0x47;
constexpr uint8_t scan_up = 0x48;
constexpr uint8_t scan_page_up = 0x49;
constexpr uint8_t scan_left = 0x4B;
constexpr uint8_t scan_right = 0x4D;
constexpr uint8_t scan_end = 0x4F;
constexpr uint8_t scan_down = 0x50;
constexpr uint8_t scan_page_down = 0x51;
constexpr uint8_t scan_ins = 0x52;
constexpr uint8_t scan_del = 0x53;
constexpr uint8_t scan_shift_f1 = 0x54;
constexpr uint8_t scan_ctrl_f1 = 0x5E;
constexpr uint8_t scan_alt_f1 = 0x68;

// Character codes.
constexpr uint8_t char_backspace = 0x08;
constexpr uint8_t char_tab = 0x09;
constexpr uint8_t char_enter = 0x0D;
constexpr uint8_t char_esc = 0x1B;
constexpr uint8_t char_space = 0x20;
}  // namespace pc_key
