// Key events of the Windows console as the PC keyboard service gives them:
// the virtual key, scan code, character and Shift/Ctrl/Alt state of a key
// press become the PC's scan and character codes (console/pc_keyboard):
// the grey keys (marked enhanced) with E0h, the keypad's by Num Lock. Written without the
// Windows headers so that the table can be checked on any host.
#pragma once
#include <stdint.h>

#include "console/console.h"

// The fields of a KEY_EVENT_RECORD that the translation reads.
struct ConsoleKeyPress {
    uint16_t virtual_key;
    uint16_t scan;        // wVirtualScanCode
    uint16_t character;   // uChar.UnicodeChar (UTF-16)
    uint32_t state;       // dwControlKeyState
};

struct KeyTranslation {
    bool has_key;  // false: a key the PC keyboard gives no code for (Shift alone, ...)
    Key key;
};

KeyTranslation translate_key_press(const ConsoleKeyPress& press);

// A key release: only Alt let go after digits typed on the keypad gives a
// key, the character whose code the digits made (the console reports it
// on Alt's release), with scan code 0, as the BIOS gives it.
KeyTranslation translate_key_release(const ConsoleKeyPress& release);

// dwControlKeyState bits.
namespace console_key_state {
constexpr uint32_t right_alt = 0x0001;
constexpr uint32_t left_alt = 0x0002;
constexpr uint32_t right_ctrl = 0x0004;
constexpr uint32_t left_ctrl = 0x0008;
constexpr uint32_t shift = 0x0010;
constexpr uint32_t num_lock = 0x0020;
constexpr uint32_t enhanced = 0x0100;
}  // namespace console_key_state
