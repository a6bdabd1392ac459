#include "terminal/key_decoder.h"

#include "console/cp437.h"
#include "console/pc_keyboard.h"
#include "console/pc_keys.h"

using namespace pc_key;
using pc_keyboard::Form;
using pc_keyboard::Named;

namespace {
constexpr uint8_t esc = char_esc;
constexpr uint8_t bel = 0x07;

// The keys terminals send as escape sequences: the PC keyboard's named
// keys, and the keypad's 5 (the one keypad key a terminal tells apart).
constexpr uint8_t keypad_5 = pc_keyboard::named_count;

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

Form form_of(Modifiers mods) {
    return pc_keyboard::form_of(mods.shift, mods.ctrl, mods.alt);
}

Key key_with(uint8_t key, Modifiers mods) {
    if (key == keypad_5) return pc_keyboard::keypad_key(5, false, form_of(mods));
    return pc_keyboard::named_key(static_cast<Named>(key), form_of(mods));
}

// The modifier parameter: 1 + bits of Shift 1, Alt 2, Ctrl 4, and Meta 8
// (xterm) or Super 8, Hyper 16, Meta 32, Caps Lock 64 and Num Lock 128
// (the kitty keyboard protocol). Meta is Alt; Super, Hyper and the locks
// have no PC key and are left out.
Modifiers xterm_modifiers(int parameter) {
    Modifiers mods;
    if (parameter < 2) return mods;
    int bits = parameter - 1;
    mods.shift = (bits & 1) != 0;
    mods.alt = (bits & (2 | 8 | 32)) != 0;
    mods.ctrl = (bits & 4) != 0;
    return mods;
}

// ---- Sequence tables -------------------------------------------------------

// CSI n ~ (VT220, xterm, rxvt, Linux console, tmux). rxvt and the Linux
// console send Shift+F1 to Shift+F10 as the codes of F11 to F20; xterm
// sends those codes for its F11 and F12, which the PC reads the same way
// here (both keys do nothing in the viewer).
struct TildeKey {
    uint8_t number;
    uint8_t key;
    bool shifted;
};
constexpr TildeKey tilde_keys[] = {
    {1, Named::home, false},  {2, Named::insert, false},   {3, Named::del, false},
    {4, Named::end, false},   {5, Named::page_up, false},  {6, Named::page_down, false},
    {7, Named::home, false},  {8, Named::end, false},
    {11, Named::f1, false},   {12, Named::f2, false},  {13, Named::f3, false},  {14, Named::f4, false},
    {15, Named::f5, false},   {17, Named::f6, false},  {18, Named::f7, false},  {19, Named::f8, false},
    {20, Named::f9, false},   {21, Named::f10, false},
    {23, Named::f1, true},    {24, Named::f2, true},   {25, Named::f3, true},   {26, Named::f4, true},
    {28, Named::f5, true},    {29, Named::f6, true},   {31, Named::f7, true},   {32, Named::f8, true},
    {33, Named::f9, true},    {34, Named::f10, true},
};

// CSI [1;m] letter (xterm, tmux), and rxvt's lower-case Shift+arrows.
struct LetterKey {
    uint8_t final;
    uint8_t key;
    bool shifted;
};
constexpr LetterKey csi_letter_keys[] = {
    {'A', Named::up, false},   {'B', Named::down, false}, {'C', Named::right, false},
    {'D', Named::left, false}, {'H', Named::home, false}, {'F', Named::end, false},
    {'E', keypad_5, false},    {'G', keypad_5, false},
    {'P', Named::f1, false},   {'Q', Named::f2, false},   {'R', Named::f3, false},   {'S', Named::f4, false},
    {'Z', Named::tab, true},
    {'a', Named::up, true},    {'b', Named::down, true},  {'c', Named::right, true}, {'d', Named::left, true},
};

// SS3 letter (xterm's application cursor keys and F1-F4, VT220 keypad);
// rxvt sends Ctrl+arrows as SS3 lower-case letters.
struct Ss3Key {
    uint8_t final;
    uint8_t key;
    bool ctrl;
};
constexpr Ss3Key ss3_keys[] = {
    {'A', Named::up, false},   {'B', Named::down, false}, {'C', Named::right, false},
    {'D', Named::left, false}, {'H', Named::home, false}, {'F', Named::end, false},
    {'E', keypad_5, false},    {'M', Named::enter, false},
    {'P', Named::f1, false},   {'Q', Named::f2, false},   {'R', Named::f3, false},   {'S', Named::f4, false},
    {'a', Named::up, true},    {'b', Named::down, true},  {'c', Named::right, true}, {'d', Named::left, true},
};

// The Linux console's F1-F5: CSI [ A to CSI [ E.
constexpr uint8_t linux_console_keys[] = {Named::f1, Named::f2, Named::f3, Named::f4, Named::f5};

// The kitty keyboard protocol's codes for the keypad (CSI code;m u), sent
// where a program asked for them (and another left them asked for): the
// digits and point as with Num Lock on, the movement keys printed on them
// as with it off, and the keypad's other keys. KP_EQUAL and KP_SEPARATOR
// have no PC key.
constexpr int kitty_keypad_first = 57399;  // KP_0
struct KittyKeypadKey {
    uint8_t digit;  // a keypad digit, keypad_point, or no_digit
    bool num_lock;  // the digit's own code, not the movement key's
    uint8_t named;  // with no_digit: the named key, or no_key
};
constexpr uint8_t no_digit = 0xFF;
constexpr uint8_t no_key = 0xFF;
constexpr KittyKeypadKey kitty_keypad_keys[] = {
    {0, true, 0},   {1, true, 0},   {2, true, 0},   {3, true, 0},   {4, true, 0},      // KP_0..KP_4
    {5, true, 0},   {6, true, 0},   {7, true, 0},   {8, true, 0},   {9, true, 0},      // KP_5..KP_9
    {pc_keyboard::keypad_point, true, 0},                                              // KP_DECIMAL
    {no_digit, false, Named::keypad_slash}, {no_digit, false, Named::keypad_star},     // KP_DIVIDE, KP_MULTIPLY
    {no_digit, false, Named::keypad_minus}, {no_digit, false, Named::keypad_plus},     // KP_SUBTRACT, KP_ADD
    {no_digit, false, Named::keypad_enter},                                            // KP_ENTER
    {no_digit, false, no_key},      {no_digit, false, no_key},                         // KP_EQUAL, KP_SEPARATOR
    {4, false, 0},  {6, false, 0},  {8, false, 0},  {2, false, 0},                     // KP_LEFT, RIGHT, UP, DOWN
    {9, false, 0},  {3, false, 0},  {7, false, 0},  {1, false, 0},                     // KP_PAGE_UP, DOWN, HOME, END
    {0, false, 0},  {pc_keyboard::keypad_point, false, 0}, {5, false, 0},              // KP_INSERT, DELETE, BEGIN
};
constexpr int kitty_keypad_last = kitty_keypad_first + static_cast<int>(sizeof kitty_keypad_keys / sizeof kitty_keypad_keys[0]) - 1;

// ---- Results ---------------------------------------------------------------

constexpr KeyDecoding need_more{0, false, {0, 0}, Dropping::nothing};

KeyDecoding give(size_t consumed, Key key) {
    if (!pc_keyboard::is_key(key)) return {consumed, false, {0, 0}, Dropping::nothing};
    return {consumed, true, key, Dropping::nothing};
}
KeyDecoding drop(size_t consumed) {
    return {consumed, false, {0, 0}, Dropping::nothing};
}
// The bytes so far are dropped, and the ones after them continue the same
// sequence.
KeyDecoding drop_and_go_on(size_t consumed, Dropping dropping) {
    return {consumed, false, {0, 0}, dropping};
}

Key named(Named key, Form form = pc_keyboard::plain) {
    return pc_keyboard::named_key(key, form);
}

// ---- Single bytes ----------------------------------------------------------

// The character whose key gives control byte c (below 0x20, not ESC) with
// Ctrl: a letter, or 2 6 - [ \ ] for the others.
uint8_t control_base(uint8_t c) {
    if (c == 0x00) return '2';
    if (c < 0x1B) return static_cast<uint8_t>('a' + c - 1);
    constexpr uint8_t symbols[4] = {'\\', ']', '6', '-'};  // 1Ch to 1Fh
    return symbols[c - 0x1C];
}

// A byte below 0x80: Enter, Tab, Backspace, Esc, Ctrl+key or a printable
// character.
Key ascii_key(uint8_t c) {
    switch (c) {
        case char_enter: return named(Named::enter);
        // A line feed comes from keypad Enter (tmux) as from Ctrl+J: it is
        // Enter, so that it ends a prompt.
        case '\n': return named(Named::enter);
        case char_tab: return named(Named::tab);
        // Backspace arrives as DEL from most terminals and as BS from
        // others and from Ctrl+H; both are the PC's Backspace.
        case char_delete:
        case char_backspace: return named(Named::backspace);
        case esc: return named(Named::escape);
        default: break;
    }
    if (c < 0x20) return pc_keyboard::character_key(control_base(c), pc_keyboard::ctrl);
    return {pc_keyboard::ascii_scans[c - 0x20], c};
}

// Alt with a key that gives this byte.
Key alt_ascii_key(uint8_t c) {
    switch (c) {
        case char_enter: return named(Named::enter, pc_keyboard::alt);
        case char_tab: return named(Named::tab, pc_keyboard::alt);
        case char_delete:
        case char_backspace: return named(Named::backspace, pc_keyboard::alt);
        case esc: return named(Named::escape, pc_keyboard::alt);
        default: break;
    }
    return pc_keyboard::character_key(c < 0x20 ? control_base(c) : c, pc_keyboard::alt);
}

// A character code with xterm modifiers, from the extended forms that
// xterm (modifyOtherKeys), kitty and others send: CSI 27;m;c ~ and
// CSI c;m u.
KeyDecoding modified_character(size_t consumed, int c, Modifiers mods) {
    switch (c) {
        case char_enter: return give(consumed, key_with(Named::enter, mods));
        case char_tab: return give(consumed, key_with(Named::tab, mods));
        case char_esc: return give(consumed, key_with(Named::escape, mods));
        case char_delete:
        case char_backspace: return give(consumed, key_with(Named::backspace, mods));
        default: break;
    }
    if (c < 0x20 || c > 0x7E) {
        int16_t byte = c > 0x7E ? unicode_to_cp437(static_cast<uint32_t>(c)) : -1;
        if (byte < 0 || mods.alt || mods.ctrl) return drop(consumed);
        return give(consumed, {0, static_cast<uint8_t>(byte)});
    }
    const auto ch = static_cast<uint8_t>(c);
    const Form form = form_of(mods);
    if (form == pc_keyboard::plain) return give(consumed, ascii_key(ch));
    return give(consumed, pc_keyboard::character_key(ch, form));
}

// A kitty keypad code: the PC's keypad key, in the form the modifiers give.
// The code says what the key gave (the digit or the movement key); Shift
// turns Num Lock round on the PC as on the terminal's side, so the key is
// read with the Num Lock state that gives the same.
KeyDecoding kitty_keypad(size_t consumed, int code, Modifiers mods) {
    const KittyKeypadKey& k = kitty_keypad_keys[code - kitty_keypad_first];
    if (k.digit != no_digit) {
        bool num_lock = k.num_lock != mods.shift;
        return give(consumed, pc_keyboard::keypad_key(k.digit, num_lock, form_of(mods)));
    }
    if (k.named == no_key) return drop(consumed);
    return give(consumed, key_with(k.named, mods));
}

// ---- UTF-8 -----------------------------------------------------------------

// A multi-byte UTF-8 character: the code page 437 byte that shows it, with
// scan code 0, or dropped when there is none. Malformed bytes are dropped.
KeyDecoding decode_utf8(const uint8_t* bytes, size_t count, bool more_may_come) {
    const Utf8Decoding character = utf8_decode(bytes, count);
    if (character.result == Utf8Decoding::cut_short) return more_may_come ? need_more : drop(count);
    if (character.result == Utf8Decoding::invalid) return drop(character.length);
    int16_t byte = unicode_to_cp437(character.code_point);
    if (byte <= 0) return drop(character.length);
    return give(character.length, {0, static_cast<uint8_t>(byte)});
}

// ---- Escape sequences ------------------------------------------------------

constexpr int max_parameters = 4;

// The kitty keyboard protocol's event types, a sub-parameter of the
// modifier: CSI code ; modifier : event u.
constexpr int release_event = 3;

// A control sequence as read: the numbers between the introducer and the
// final byte. A parameter left empty is -1.
struct Sequence {
    size_t length;  // whole sequence, ESC included
    uint8_t final;
    int parameters[max_parameters];  // each parameter's first part
    int parameter_count;
    int event;      // the modifier's second part (kitty's event type), or -1
    bool unusual;  // private marker, intermediates, too many parameters
};

enum class Scan { complete, incomplete, broken };

bool is_final_byte(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool is_parameter_or_intermediate(uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}

// One ':'-separated part of a parameter read: the first is the
// parameter's value; the second of the modifier is kitty's event type.
void end_part(Sequence& seq, int value, int part) {
    const int index = seq.parameter_count;
    if (part == 0) {
        if (index < max_parameters) seq.parameters[index] = value;
        else seq.unusual = true;
    } else if (part == 1 && index == 1) {
        seq.event = value;
    }
}

// Reads parameters ("1;5", "99;1:3") and the final byte of a CSI or SS3
// sequence from bytes[start]. rxvt's '$' ends a sequence, as a final byte
// does.
Scan scan_sequence(const uint8_t* bytes, size_t count, size_t start, Sequence& seq) {
    seq = {0, 0, {-1, -1, -1, -1}, 0, -1, false};
    int value = -1;
    int part = 0;
    for (size_t i = start; i < count; ++i) {
        uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (value < 0) value = 0;
            if (value < 100000) value = value * 10 + (b - '0');
        } else if (b == ':') {
            end_part(seq, value, part);
            value = -1;
            ++part;
        } else if (b == ';') {
            end_part(seq, value, part);
            ++seq.parameter_count;
            value = -1;
            part = 0;
        } else if (b >= '<' && b <= '?') {
            seq.unusual = true;  // private marker
        } else if (b == '$' || is_final_byte(b)) {
            if (value >= 0 || part > 0 || seq.parameter_count > 0) {
                end_part(seq, value, part);
                ++seq.parameter_count;
            }
            seq.final = b;
            seq.length = i + 1;
            return Scan::complete;
        } else if (b >= 0x20 && b <= 0x2F) {
            seq.unusual = true;  // intermediate byte
        } else {
            seq.length = i;  // a control byte or a non-ASCII byte cuts it short
            return Scan::broken;
        }
    }
    seq.length = count;
    return Scan::incomplete;
}

int parameter(const Sequence& seq, int index) {
    return index < seq.parameter_count && index < max_parameters ? seq.parameters[index] : -1;
}

// The xterm modifier, the second parameter of CSI 1;m A or CSI n;m ~.
Modifiers sequence_modifiers(const Sequence& seq) {
    return xterm_modifiers(parameter(seq, 1));
}

KeyDecoding csi_tilde_family(const Sequence& seq) {
    int number = parameter(seq, 0);
    if (number == 27 && seq.final == '~') {  // CSI 27;m;c ~
        return modified_character(seq.length, parameter(seq, 2), xterm_modifiers(parameter(seq, 1)));
    }
    Modifiers mods = sequence_modifiers(seq);
    switch (seq.final) {
        case '$': mods.shift = true; break;                   // rxvt Shift
        case '^': mods.ctrl = true; break;                    // rxvt Ctrl
        case '@': mods.ctrl = mods.shift = true; break;       // rxvt Ctrl+Shift
        default: break;
    }
    for (const TildeKey& t : tilde_keys) {
        if (t.number == number) {
            if (t.shifted) mods.shift = true;
            return give(seq.length, key_with(t.key, mods));
        }
    }
    return drop(seq.length);  // the paste markers CSI 200~ and 201~ among others
}

KeyDecoding interpret_csi(const Sequence& seq) {
    if (seq.unusual || seq.event == release_event) return drop(seq.length);
    switch (seq.final) {
        case '~':
        case '$':
        case '^':
        case '@':
            return csi_tilde_family(seq);
        case 'u': {  // CSI c;m u
            int code = parameter(seq, 0);
            if (code >= kitty_keypad_first && code <= kitty_keypad_last) {
                return kitty_keypad(seq.length, code, sequence_modifiers(seq));
            }
            return modified_character(seq.length, code, sequence_modifiers(seq));
        }
        default:
            break;
    }
    // Letter finals take no number other than 1 before the modifier.
    int first = parameter(seq, 0);
    if (first > 1 || seq.parameter_count > 2) return drop(seq.length);
    for (const LetterKey& l : csi_letter_keys) {
        if (l.final == seq.final) {
            Modifiers mods = sequence_modifiers(seq);
            if (l.shifted) mods.shift = true;
            return give(seq.length, key_with(l.key, mods));
        }
    }
    return drop(seq.length);
}

KeyDecoding interpret_ss3(const Sequence& seq) {
    if (seq.unusual || seq.parameter_count > 2) return drop(seq.length);
    // Old xterm puts the modifier alone before the final: SS3 5 A.
    int modifier = seq.parameter_count == 2 ? parameter(seq, 1) : parameter(seq, 0);
    for (const Ss3Key& s : ss3_keys) {
        if (s.final == seq.final) {
            Modifiers mods = xterm_modifiers(modifier);
            if (s.ctrl) mods.ctrl = true;
            return give(seq.length, key_with(s.key, mods));
        }
    }
    return drop(seq.length);
}

// ESC [ [ A to ESC [ [ E.
KeyDecoding decode_linux_console(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count < 4) return more_may_come ? need_more : drop(count);
    uint8_t final = bytes[3];
    if (final >= 'A' && final <= 'E') return give(4, key_with(linux_console_keys[final - 'A'], {}));
    if (is_final_byte(final)) return drop(4);
    return drop(3);
}

// A mouse report in the X10 form: ESC [ M and three bytes (button,
// column, row) of any value.
constexpr size_t mouse_report_length = 6;
KeyDecoding decode_mouse_report(size_t count, bool more_may_come) {
    if (count >= mouse_report_length) return drop(mouse_report_length);
    return more_may_come ? need_more : drop(count);
}

// A sequence or string not ended within what the decoder looks at: with
// more bytes held or to come, the held part is dropped and the rest will
// be; at a pause, what there is was all of it. A last ESC kept back is
// looked at again by the next call, whether or not more may come, so the
// answer is the same either way.
KeyDecoding unended(size_t count, size_t held, bool more_may_come, size_t limit, size_t kept_back,
                    Dropping dropping) {
    if (more_may_come && count < limit) return need_more;
    if (more_may_come || count > held || kept_back > 0) return drop_and_go_on(held - kept_back, dropping);
    return drop(held);
}

// A CSI (ESC [) or SS3 (ESC O) sequence. Cut short by the end of the input
// with no more to come, an introducer alone is Alt with '[' or 'O'; a
// longer start is an unknown sequence, dropped.
// Only the first limit bytes are looked at: a sequence that has not ended
// by then is dropped from there on.
KeyDecoding decode_sequence(const uint8_t* bytes, size_t count, bool more_may_come,
                            size_t limit) {
    bool csi = bytes[1] == '[';
    if (count == 2) {
        return more_may_come ? need_more : give(2, alt_ascii_key(bytes[1]));
    }
    if (csi && bytes[2] == '[') return decode_linux_console(bytes, count, more_may_come);
    if (csi && bytes[2] == 'M') return decode_mouse_report(count, more_may_come);
    size_t held = count < limit ? count : limit;
    Sequence seq;
    switch (scan_sequence(bytes, held, 2, seq)) {
        case Scan::complete:
            return csi ? interpret_csi(seq) : interpret_ss3(seq);
        case Scan::broken:
            return drop(seq.length);
        case Scan::incomplete:
            break;
    }
    return unended(count, held, more_may_come, limit, 0, Dropping::control_sequence);
}

// The introducers of the strings terminals send: DCS (ESC P), OSC (ESC ]),
// SOS (ESC X), PM (ESC ^) and APC (ESC _).
bool is_string_introducer(uint8_t b) {
    return b == 'P' || b == ']' || b == 'X' || b == '^' || b == '_';
}

// Where a string or sequence ends among the bytes looked at: found, at
// the index past its end or at the byte that cuts it short; or not found,
// with a last ESC that may begin a string's ESC \ kept back for the next
// look.
struct End {
    bool found;
    size_t at;
    size_t kept_back;
};

// A string's end in bytes[from..held): past BEL or ESC \; an ESC before
// anything else ends it where the ESC stands.
End string_end(const uint8_t* bytes, size_t from, size_t held) {
    for (size_t i = from; i < held; ++i) {
        if (bytes[i] == bel) return {true, i + 1, 0};
        if (bytes[i] != esc) continue;
        if (i + 1 == held) return {false, 0, 1};
        return {true, bytes[i + 1] == '\\' ? i + 2 : i, 0};
    }
    return {false, 0, 0};
}

// A control sequence's end in bytes[0..count): past its final byte, or at
// a byte that cannot be part of it.
End control_sequence_end(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (is_final_byte(bytes[i])) return {true, i + 1, 0};
        if (!is_parameter_or_intermediate(bytes[i])) return {true, i, 0};
    }
    return {false, 0, 0};
}

// A string: dropped up to its terminator, or, once it runs past what the
// decoder looks at, from there on. The introducer alone, with nothing
// more to come or cut short by another ESC, is Alt with its character.
KeyDecoding decode_string(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 2) return more_may_come ? need_more : give(2, alt_ascii_key(bytes[1]));
    const size_t held = count < longest_key_sequence ? count : longest_key_sequence;
    const End end = string_end(bytes, 2, held);
    if (end.found) return end.at == 2 ? give(2, alt_ascii_key(bytes[1])) : drop(end.at);
    return unended(count, held, more_may_come, longest_key_sequence, end.kept_back, Dropping::string);
}

KeyDecoding with_alt(KeyDecoding inner, size_t prefix) {
    if (inner.consumed == 0) return inner;
    inner.consumed += prefix;
    if (!inner.has_key) return inner;
    // The key again with Alt: found through its scan code among the named
    // keys; a character with scan code 0 (from UTF-8) and the keypad's 5
    // have no Alt form.
    for (const pc_keyboard::Forms& k : pc_keyboard::named_keys) {
        for (const Key& form : k.form) {
            if (form.scan != 0 && form.scan == inner.key.scan) return give(inner.consumed, k.form[pc_keyboard::alt]);
        }
    }
    return drop(inner.consumed);
}

KeyDecoding decode_escape(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 1) return more_may_come ? need_more : give(1, named(Named::escape));
    uint8_t next = bytes[1];
    if (next == '[' || next == 'O') {
        return decode_sequence(bytes, count, more_may_come, longest_key_sequence);
    }
    if (is_string_introducer(next)) return decode_string(bytes, count, more_may_come);
    if (next == esc) {
        // ESC before a sequence is Alt with its key (rxvt: ESC ESC [ A);
        // two ESC bytes otherwise are Esc twice (Esc Esc typed quickly):
        // the first is Esc, the second is looked at on its own.
        if (count == 2) return more_may_come ? need_more : give(1, named(Named::escape));
        if (bytes[2] == '[' || bytes[2] == 'O') {
            return with_alt(
                decode_sequence(bytes + 1, count - 1, more_may_come, longest_key_sequence - 1), 1);
        }
        return give(1, named(Named::escape));
    }
    if (next >= 0x80) {
        // Alt with a non-ASCII character: nothing on the PC; drop both.
        KeyDecoding inner = decode_utf8(bytes + 1, count - 1, more_may_come);
        return inner.consumed == 0 ? inner : drop(inner.consumed + 1);
    }
    return give(2, alt_ascii_key(next));
}

KeyDecoding decode_fresh(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 0) return need_more;
    uint8_t first = bytes[0];
    if (first == esc) return decode_escape(bytes, count, more_may_come);
    if (first >= 0x80) return decode_utf8(bytes, count, more_may_come);
    return give(1, ascii_key(first));
}

// The rest of a sequence dropped in parts. A pause (no more to come) ends
// it; the bytes after its end are keys again.
KeyDecoding decode_rest(const uint8_t* bytes, size_t count, bool more_may_come, Dropping carried) {
    const End end = carried == Dropping::string ? string_end(bytes, 0, count) : control_sequence_end(bytes, count);
    if (end.found) return end.at == 0 ? decode_fresh(bytes, count, more_may_come) : drop(end.at);
    // A last ESC is looked at with what comes after it, or alone at a pause.
    if (end.kept_back > 0 && count > end.kept_back) return drop_and_go_on(count - end.kept_back, carried);
    if (!more_may_come) return drop(count);
    if (count == end.kept_back) return {0, false, {0, 0}, carried};
    return drop_and_go_on(count, carried);
}
}  // namespace

KeyDecoding decode_key(const uint8_t* bytes, size_t count, bool more_may_come, Dropping carried) {
    if (carried == Dropping::nothing || (count == 0 && !more_may_come)) {
        return decode_fresh(bytes, count, more_may_come);
    }
    if (count == 0) return {0, false, {0, 0}, carried};
    return decode_rest(bytes, count, more_may_come, carried);
}
