#include "windows/windows_keys.h"

#include "console/cp437.h"
#include "console/pc_keyboard.h"

namespace {
using pc_keyboard::Form;
using pc_keyboard::Named;

// Virtual key codes the translation knows by name.
namespace vk {
constexpr uint16_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D;
constexpr uint16_t shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14;
constexpr uint16_t escape = 0x1B, space = 0x20;
constexpr uint16_t prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr uint16_t insert = 0x2D, del = 0x2E;
constexpr uint16_t lwin = 0x5B, rwin = 0x5C, apps = 0x5D;
constexpr uint16_t numpad0 = 0x60, numpad9 = 0x69, multiply = 0x6A, add = 0x6B, subtract = 0x6D;
constexpr uint16_t decimal = 0x6E, divide = 0x6F;
constexpr uint16_t f1 = 0x70, f12 = 0x7B, f24 = 0x87;
constexpr uint16_t numlock = 0x90, scroll = 0x91;
constexpr uint16_t lshift = 0xA0, rmenu = 0xA5;
}  // namespace vk

Form form_of(uint32_t state) {
    using namespace console_key_state;
    return pc_keyboard::form_of((state & shift) != 0, (state & (left_ctrl | right_ctrl)) != 0,
                                (state & (left_alt | right_alt)) != 0);
}

KeyTranslation given(Key key) {
    if (!pc_keyboard::is_key(key)) return {false, {}};
    return {true, key};
}

// The cursor block's keys and the keypad digit each shares a key with:
// the grey key when the console marks it enhanced, else the keypad's.
struct Movement {
    uint16_t virtual_key;
    Named grey;
    uint8_t keypad_digit;
};
constexpr Movement movements[] = {
    {vk::home, Named::home, 7},           {vk::up, Named::up, 8},
    {vk::prior, Named::page_up, 9},       {vk::left, Named::left, 4},
    {vk::right, Named::right, 6},         {vk::end, Named::end, 1},
    {vk::down, Named::down, 2},           {vk::next, Named::page_down, 3},
    {vk::insert, Named::insert, 0},       {vk::del, Named::del, pc_keyboard::keypad_point},
    {vk::clear, Named::named_count, 5},
};

bool is_shift_or_lock(uint16_t v) {
    switch (v) {
        case vk::shift: case vk::control: case vk::menu: case vk::capital: case vk::numlock:
        case vk::scroll: case vk::lwin: case vk::rwin: case vk::apps: case vk::pause:
            return true;
        default:
            return v >= vk::lshift && v <= vk::rmenu;
    }
}

// The keys the console names by virtual key alone; false in found for
// the others.
Key named_by_virtual_key(uint16_t v, bool enhanced, Form form, bool& found) {
    found = true;
    switch (v) {
        case vk::escape: return pc_keyboard::named_key(Named::escape, form);
        case vk::enter: return pc_keyboard::named_key(enhanced ? Named::keypad_enter : Named::enter, form);
        case vk::back: return pc_keyboard::named_key(Named::backspace, form);
        case vk::tab: return pc_keyboard::named_key(Named::tab, form);
        case vk::space: return pc_keyboard::named_key(Named::space, form);
        case vk::multiply: return pc_keyboard::named_key(Named::keypad_star, form);
        case vk::subtract: return pc_keyboard::named_key(Named::keypad_minus, form);
        case vk::add: return pc_keyboard::named_key(Named::keypad_plus, form);
        case vk::divide: return pc_keyboard::named_key(Named::keypad_slash, form);
        default: break;
    }
    if (v >= vk::f1 && v <= vk::f12) return pc_keyboard::named_key(static_cast<Named>(Named::f1 + (v - vk::f1)), form);
    if (v > vk::f12 && v <= vk::f24) return {0, 0};  // F13-F24: no PC key
    found = false;
    return {0, 0};
}

uint8_t cp437_of(uint16_t character) {
    // Control characters (Ctrl+letter) are the PC's codes as they stand.
    if (character < 0x20 || character == 0x7F) return static_cast<uint8_t>(character);
    int16_t byte = unicode_to_cp437(character);
    return byte < 0 ? 0 : static_cast<uint8_t>(byte);
}

// A character key: alone and with Shift, its position code as the console
// reports it and its character (whatever the layout) in code page 437;
// with Ctrl and Alt, the codes of the US-layout key in that position.
Key character_key(const ConsoleKeyPress& press, Form form) {
    const auto scan = static_cast<uint8_t>(press.scan);
    if (form == pc_keyboard::plain || form == pc_keyboard::shift) return {scan, cp437_of(press.character)};
    const uint8_t base = pc_keyboard::character_of_scan(scan);
    if (base != 0) return pc_keyboard::character_key(base, form);
    // A key the US layout does not have: Alt gives its position alone,
    // Ctrl a control character where the console gives one.
    if (form == pc_keyboard::alt) return {scan, 0};
    return press.character < 0x20 ? Key{scan, static_cast<uint8_t>(press.character)} : Key{0, 0};
}
}  // namespace

KeyTranslation translate_key_press(const ConsoleKeyPress& press) {
    const uint16_t v = press.virtual_key;
    if (is_shift_or_lock(v)) return {false, {}};
    const Form form = form_of(press.state);
    const bool enhanced = (press.state & console_key_state::enhanced) != 0;
    bool found = false;
    const Key named = named_by_virtual_key(v, enhanced, form, found);
    if (found) return given(named);
    for (const Movement& m : movements) {
        if (m.virtual_key != v) continue;
        if (enhanced && m.grey != Named::named_count) return given(pc_keyboard::named_key(m.grey, form));
        const bool num_lock = (press.state & console_key_state::num_lock) != 0;
        return given(pc_keyboard::keypad_key(m.keypad_digit, num_lock, form));
    }
    // The keypad's digits and point as the console gives them with Num Lock on.
    if (v >= vk::numpad0 && v <= vk::numpad9) {
        return given(pc_keyboard::keypad_key(static_cast<uint8_t>(v - vk::numpad0), true, form));
    }
    if (v == vk::decimal) return given(pc_keyboard::keypad_key(pc_keyboard::keypad_point, true, form));
    return given(character_key(press, form));
}

KeyTranslation translate_key_release(const ConsoleKeyPress& release) {
    if (release.virtual_key != vk::menu || release.character == 0) return {false, {}};
    return given({0, cp437_of(release.character)});
}
