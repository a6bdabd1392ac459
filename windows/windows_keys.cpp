#include "windows/windows_keys.h"

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace {
using namespace pc_key;

// Virtual key codes the translation knows by name.
namespace vk {
constexpr uint16_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D;
constexpr uint16_t shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14;
constexpr uint16_t escape = 0x1B, space = 0x20;
constexpr uint16_t prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr uint16_t insert = 0x2D, del = 0x2E;
constexpr uint16_t lwin = 0x5B, rwin = 0x5C, apps = 0x5D;
constexpr uint16_t numpad0 = 0x60, numpad9 = 0x69, decimal = 0x6E;
constexpr uint16_t f1 = 0x70, f10 = 0x79, f11 = 0x7A, f12 = 0x7B, f24 = 0x87;
constexpr uint16_t numlock = 0x90, scroll = 0x91;
constexpr uint16_t lshift = 0xA0, rmenu = 0xA5;
}  // namespace vk

enum class Shift : uint8_t { none, shift, ctrl, alt };

Shift shift_of(uint32_t state) {
    using namespace console_key_state;
    if ((state & (left_alt | right_alt)) != 0) return Shift::alt;
    if ((state & (left_ctrl | right_ctrl)) != 0) return Shift::ctrl;
    if ((state & shift) != 0) return Shift::shift;
    return Shift::none;
}

constexpr KeyTranslation key(uint8_t scan, uint8_t character) {
    return {true, Key{scan, character}};
}

// The cursor block and its keypad twins, in the order Home, Up, PgUp,
// Left, (5), Right, End, Down, PgDn, Ins, Del: plain, Ctrl and Alt scans.
struct Movement {
    uint16_t virtual_key;
    uint8_t scan, ctrl, alt;
};
constexpr Movement movements[] = {
    {vk::home, scan_home, 0x77, 0x97},         {vk::up, scan_up, 0x8D, 0x98},
    {vk::prior, scan_page_up, 0x84, 0x99},     {vk::left, scan_left, 0x73, 0x9B},
    {vk::clear, scan_keypad_5, 0x8F, 0x00},    {vk::right, scan_right, 0x74, 0x9D},
    {vk::end, scan_end, 0x75, 0x9F},           {vk::down, scan_down, 0x91, 0xA0},
    {vk::next, scan_page_down, 0x76, 0xA1},    {vk::insert, scan_ins, 0x92, 0xA2},
    {vk::del, scan_del, 0x93, 0xA3},
};

// The keypad digits with Num Lock on: the scan code of the key the digit
// is printed on.
constexpr uint8_t keypad_scans[10] = {scan_ins,  scan_end,      scan_down,  scan_page_down, scan_left,
                                      scan_keypad_5, scan_right, scan_home, scan_up,        scan_page_up};

KeyTranslation function_key(uint16_t virtual_key, Shift shift) {
    if (virtual_key <= vk::f10) {
        auto n = static_cast<uint8_t>(virtual_key - vk::f1);  // 0 to 9
        switch (shift) {
            case Shift::none: return key(static_cast<uint8_t>(scan_f1 + n), 0);
            case Shift::shift: return key(static_cast<uint8_t>(scan_shift_f1 + n), 0);
            case Shift::ctrl: return key(static_cast<uint8_t>(scan_ctrl_f1 + n), 0);
            case Shift::alt: return key(static_cast<uint8_t>(scan_alt_f1 + n), 0);
        }
    }
    if (virtual_key <= vk::f12) {
        auto n = static_cast<uint8_t>(virtual_key - vk::f11);  // 0 or 1
        constexpr uint8_t base[4] = {scan_f11, scan_shift_f11, scan_ctrl_f11, scan_alt_f11};
        return key(static_cast<uint8_t>(base[static_cast<int>(shift)] + n), 0);
    }
    return {false, {}};  // F13-F24: no PC key
}

uint8_t cp437_of(uint16_t character) {
    // Control characters (Ctrl+letter) are the PC's codes as they stand.
    if (character < 0x20 || character == 0x7F) return static_cast<uint8_t>(character);
    int16_t byte = unicode_to_cp437(character);
    return byte < 0 ? 0 : static_cast<uint8_t>(byte);
}
}  // namespace

KeyTranslation translate_key_press(const ConsoleKeyPress& press) {
    const uint16_t v = press.virtual_key;
    const Shift shift = shift_of(press.state);
    switch (v) {
        case vk::shift: case vk::control: case vk::menu: case vk::capital: case vk::numlock:
        case vk::scroll: case vk::lwin: case vk::rwin: case vk::apps: case vk::pause:
            return {false, {}};
        case vk::escape:
            return key(scan_esc, shift == Shift::alt ? 0 : char_esc);
        case vk::enter:
            switch (shift) {
                case Shift::alt: return key(scan_enter, 0);
                case Shift::ctrl: return key(scan_enter, char_line_feed);
                default: return key(scan_enter, char_enter);
            }
        case vk::back:
            switch (shift) {
                case Shift::alt: return key(scan_backspace, 0);
                case Shift::ctrl: return key(scan_backspace, char_delete);
                default: return key(scan_backspace, char_backspace);
            }
        case vk::tab:
            switch (shift) {
                case Shift::alt: return key(0xA5, 0);
                case Shift::ctrl: return key(0x94, 0);
                case Shift::shift: return key(scan_tab, 0);
                default: return key(scan_tab, char_tab);
            }
        default:
            break;
    }
    if (v >= vk::lshift && v <= vk::rmenu) return {false, {}};
    if (v >= vk::f1 && v <= vk::f24) return function_key(v, shift);
    for (const Movement& m : movements) {
        if (m.virtual_key != v) continue;
        // The keypad's own key with Num Lock on gives a digit (Windows
        // reports it as a numpad key below); here it is a movement.
        switch (shift) {
            case Shift::ctrl: return key(m.ctrl, 0);
            case Shift::alt: return m.alt == 0 ? KeyTranslation{false, {}} : key(m.alt, 0);
            default: return key(m.scan, 0);
        }
    }
    if (v >= vk::numpad0 && v <= vk::numpad9) {
        auto digit = static_cast<uint8_t>(v - vk::numpad0);
        return key(keypad_scans[digit], static_cast<uint8_t>('0' + digit));
    }
    if (v == vk::decimal) return key(scan_del, cp437_of(press.character));
    // A character key: its position code as the console reports it and
    // its character in code page 437. Alt forms carry no character, as
    // the BIOS gives them.
    auto scan = static_cast<uint8_t>(press.scan);
    if (shift == Shift::alt) {
        // Alt with the top row 1 ... = has codes of its own.
        if (scan >= scan_1 && scan <= scan_equals) scan = static_cast<uint8_t>(scan - scan_1 + scan_alt_1);
        return key(scan, 0);
    }
    if (v == vk::space) return key(scan_space, char_space);
    if (press.character == 0) {
        // Ctrl with a key that has no control character (Ctrl+1, ...): the
        // PC gives nothing for most of them.
        return {false, {}};
    }
    return key(scan, cp437_of(press.character));
}
