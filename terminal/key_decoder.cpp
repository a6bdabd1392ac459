#include "terminal/key_decoder.h"

#include "console/cp437.h"
#include "console/pc_keys.h"

using namespace pc_key;

namespace {
constexpr uint8_t esc = char_esc;

// The keys that terminals send as escape sequences, and a few that carry
// modifiers in the extended forms.
enum Named : uint8_t {
    up, down, right, left, home, end, page_up, page_down, insert, del, keypad_5,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    tab, enter, backspace, escape,
};

// What the PC keyboard gives for a key alone and with Shift, Ctrl or Alt.
// The grey cursor keys give character E0h, as on the enhanced keyboard.
struct PcKey {
    Key plain, shift, ctrl, alt;
};

constexpr PcKey grey(uint8_t scan, uint8_t ctrl, uint8_t alt) {
    return {{scan, char_grey_key}, {scan, char_grey_key}, {ctrl, char_grey_key}, {alt, 0}};
}
constexpr PcKey function_key(uint8_t plain, uint8_t shift, uint8_t ctrl, uint8_t alt) {
    return {{plain, 0}, {shift, 0}, {ctrl, 0}, {alt, 0}};
}
// F1 to F10 by number.
constexpr PcKey function_key(int n) {
    return function_key(scan_of_f(n), static_cast<uint8_t>(scan_shift_f1 + n - 1),
                        static_cast<uint8_t>(scan_ctrl_f1 + n - 1), static_cast<uint8_t>(scan_alt_f1 + n - 1));
}
// F11 and F12.
constexpr PcKey f11_or_f12(int n) {
    const uint8_t past_f11 = static_cast<uint8_t>(n - 11);
    return function_key(static_cast<uint8_t>(scan_f11 + past_f11), static_cast<uint8_t>(scan_shift_f11 + past_f11),
                        static_cast<uint8_t>(scan_ctrl_f11 + past_f11), static_cast<uint8_t>(scan_alt_f11 + past_f11));
}

constexpr PcKey pc_keys[] = {
    grey(scan_up, 0x8D, 0x98),                             // up
    grey(scan_down, 0x91, 0xA0),                           // down
    grey(scan_right, 0x74, 0x9D),                          // right
    grey(scan_left, 0x73, 0x9B),                           // left
    grey(scan_home, 0x77, 0x97),                           // home
    grey(scan_end, 0x75, 0x9F),                            // end
    grey(scan_page_up, 0x84, 0x99),                        // page_up
    grey(scan_page_down, 0x76, 0xA1),                      // page_down
    grey(scan_ins, 0x92, 0xA2),                            // insert
    grey(scan_del, 0x93, 0xA3),                            // del
    function_key(scan_keypad_5, scan_keypad_5, 0x8F, scan_keypad_5),  // keypad_5
    function_key(1), function_key(2), function_key(3), function_key(4), function_key(5),
    function_key(6), function_key(7), function_key(8), function_key(9), function_key(10),
    f11_or_f12(11), f11_or_f12(12),
    {{scan_tab, char_tab}, {scan_tab, 0}, {0x94, 0}, {0xA5, 0}},                          // tab
    {{scan_enter, char_enter}, {scan_enter, char_enter}, {scan_enter, char_line_feed}, {scan_enter, 0}},  // enter
    {{scan_backspace, char_backspace}, {scan_backspace, char_backspace}, {scan_backspace, char_delete},
     {scan_backspace, 0}},                                                                 // backspace
    {{scan_esc, char_esc}, {scan_esc, char_esc}, {scan_esc, char_esc}, {scan_esc, 0}},     // escape
};

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// Alt wins over Ctrl, Ctrl over Shift, as on the PC.
Key key_with(Named name, Modifiers mods) {
    const PcKey& k = pc_keys[name];
    if (mods.alt) return k.alt;
    if (mods.ctrl) return k.ctrl;
    if (mods.shift) return k.shift;
    return k.plain;
}

// The xterm modifier parameter: 1 + bits of Shift 1, Alt 2, Ctrl 4, Meta 8.
Modifiers xterm_modifiers(int parameter) {
    Modifiers mods;
    if (parameter < 2) return mods;
    int bits = parameter - 1;
    mods.shift = (bits & 1) != 0;
    mods.alt = (bits & (2 | 8)) != 0;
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
    Named key;
    bool shifted;
};
constexpr TildeKey tilde_keys[] = {
    {1, home, false},  {2, insert, false}, {3, del, false},   {4, end, false},
    {5, page_up, false}, {6, page_down, false}, {7, home, false}, {8, end, false},
    {11, f1, false},  {12, f2, false},  {13, f3, false},  {14, f4, false},  {15, f5, false},
    {17, f6, false},  {18, f7, false},  {19, f8, false},  {20, f9, false},  {21, f10, false},
    {23, f1, true},   {24, f2, true},   {25, f3, true},   {26, f4, true},   {28, f5, true},
    {29, f6, true},   {31, f7, true},   {32, f8, true},   {33, f9, true},   {34, f10, true},
};

// CSI [1;m] letter (xterm, tmux), and rxvt's lower-case Shift+arrows.
struct LetterKey {
    uint8_t final;
    Named key;
    bool shifted;
};
constexpr LetterKey csi_letter_keys[] = {
    {'A', up, false},   {'B', down, false}, {'C', right, false}, {'D', left, false},
    {'H', home, false}, {'F', end, false},  {'E', keypad_5, false}, {'G', keypad_5, false},
    {'P', f1, false},   {'Q', f2, false},   {'R', f3, false},    {'S', f4, false},
    {'Z', tab, true},
    {'a', up, true},    {'b', down, true},  {'c', right, true},  {'d', left, true},
};

// SS3 letter (xterm's application cursor keys and F1-F4, VT220 keypad);
// rxvt sends Ctrl+arrows as SS3 lower-case letters.
struct Ss3Key {
    uint8_t final;
    Named key;
    bool ctrl;
};
constexpr Ss3Key ss3_keys[] = {
    {'A', up, false},   {'B', down, false}, {'C', right, false}, {'D', left, false},
    {'H', home, false}, {'F', end, false},  {'E', keypad_5, false}, {'M', enter, false},
    {'P', f1, false},   {'Q', f2, false},   {'R', f3, false},    {'S', f4, false},
    {'a', up, true},    {'b', down, true},  {'c', right, true},  {'d', left, true},
};

// The Linux console's F1-F5: CSI [ A to CSI [ E.
constexpr Named linux_console_keys[] = {f1, f2, f3, f4, f5};

// Scan codes of the US layout for printable ASCII, 0x20 to 0x7E.
constexpr uint8_t ascii_scan[95] = {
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

// Control bytes 0x1C-0x1F: Ctrl with \ ] 6 -, and their scan codes.
constexpr uint8_t control_symbol_scan[4] = {0x2B, 0x1B, 0x07, 0x0C};

// Alt with a key of the top row (1 to =, shifted or not) has scan codes of
// its own: 0x78 to 0x83 for the keys of scan codes 0x02 to 0x0D.
constexpr uint8_t first_top_row_scan = scan_1;
constexpr uint8_t last_top_row_scan = scan_equals;
constexpr uint8_t alt_top_row_offset = scan_alt_1 - scan_1;

// ---- Results ---------------------------------------------------------------

constexpr KeyDecoding need_more{0, false, {0, 0}};

KeyDecoding give(size_t consumed, Key key) {
    return {consumed, true, key};
}
KeyDecoding drop(size_t consumed) {
    return {consumed, false, {0, 0}};
}

bool is_letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ---- Single bytes ----------------------------------------------------------

// A byte below 0x80 other than ESC: Enter, Tab, Backspace, Ctrl+key or a
// printable character.
Key ascii_key(uint8_t c) {
    switch (c) {
        case char_enter: return pc_keys[enter].plain;
        case char_tab: return pc_keys[tab].plain;
        // Backspace arrives as DEL from most terminals and as BS from
        // others and from Ctrl+H; both are the PC's Backspace.
        case char_delete:
        case char_backspace: return pc_keys[backspace].plain;
        case char_line_feed: return {0x24, char_line_feed};  // Ctrl+J
        case 0x00: return {0x03, 0x00};  // Ctrl+@ (Ctrl+2, Ctrl+Space)
        default: break;
    }
    if (c < 0x1B) return {ascii_scan['a' + c - 1 - 0x20], c};  // Ctrl+A .. Ctrl+Z
    if (c == esc) return pc_keys[escape].plain;
    if (c < 0x20) return {control_symbol_scan[c - 0x1C], c};
    return {ascii_scan[c - 0x20], c};
}

// Alt with a key that gives this byte: character 0 and the key's scan code.
Key alt_ascii_key(uint8_t c) {
    switch (c) {
        case char_enter: return pc_keys[enter].alt;
        case char_tab: return pc_keys[tab].alt;
        case char_delete:
        case char_backspace: return pc_keys[backspace].alt;
        case esc: return pc_keys[escape].alt;
        case ' ': return {scan_space, ' '};
        default: break;
    }
    uint8_t scan = ascii_key(c).scan;
    if (scan >= first_top_row_scan && scan <= last_top_row_scan) {
        scan = static_cast<uint8_t>(scan + alt_top_row_offset);
    }
    return {scan, 0};
}

// A character code with xterm modifiers, from the extended forms that
// xterm (modifyOtherKeys) and others send: CSI 27;m;c ~ and CSI c;m u.
KeyDecoding modified_character(size_t consumed, int c, Modifiers mods) {
    switch (c) {
        case char_enter: return give(consumed, key_with(enter, mods));
        case char_tab: return give(consumed, key_with(tab, mods));
        case char_esc: return give(consumed, key_with(escape, mods));
        case char_delete:
        case char_backspace: return give(consumed, key_with(backspace, mods));
        default: break;
    }
    if (c < 0x20 || c > 0x7E) {
        int16_t byte = c > 0x7E ? unicode_to_cp437(static_cast<uint32_t>(c)) : -1;
        if (byte < 0 || mods.alt || mods.ctrl) return drop(consumed);
        return give(consumed, {0, static_cast<uint8_t>(byte)});
    }
    uint8_t ch = static_cast<uint8_t>(c);
    if (mods.alt) return give(consumed, alt_ascii_key(ch));
    if (mods.ctrl && (is_letter(ch) || (ch >= '@' && ch <= '_'))) {
        // The key's own scan code with the control character: Ctrl+[ is
        // scan 0x1A, character 0x1B.
        return give(consumed, {ascii_key(ch).scan, static_cast<uint8_t>(ch & 0x1F)});
    }
    return give(consumed, ascii_key(ch));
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

// A control sequence as read: the numbers between the introducer and the
// final byte. A parameter left empty is -1.
struct Sequence {
    size_t length;  // whole sequence, ESC included
    uint8_t final;
    int parameters[max_parameters];
    int parameter_count;
    bool unusual;  // private marker, intermediates, too many parameters
};

enum class Scan { complete, incomplete, broken };

// Reads parameters ("1;5") and the final byte of a CSI or SS3 sequence
// from bytes[start]. rxvt's '$' ends a sequence, as a final byte does.
Scan scan_sequence(const uint8_t* bytes, size_t count, size_t start, Sequence& seq) {
    seq = {0, 0, {-1, -1, -1, -1}, 0, false};
    int current = -1;
    for (size_t i = start; i < count; ++i) {
        uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (current < 0) current = 0;
            if (current < 100000) current = current * 10 + (b - '0');
        } else if (b == ';' || b == ':') {
            if (seq.parameter_count < max_parameters) seq.parameters[seq.parameter_count] = current;
            else seq.unusual = true;
            ++seq.parameter_count;
            current = -1;
        } else if (b >= '<' && b <= '?') {
            seq.unusual = true;  // private marker
        } else if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
            if (current >= 0 || seq.parameter_count > 0) {
                if (seq.parameter_count < max_parameters) seq.parameters[seq.parameter_count] = current;
                else seq.unusual = true;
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
    return drop(seq.length);
}

KeyDecoding interpret_csi(const Sequence& seq) {
    if (seq.unusual) return drop(seq.length);
    switch (seq.final) {
        case '~':
        case '$':
        case '^':
        case '@':
            return csi_tilde_family(seq);
        case 'u':  // CSI c;m u
            return modified_character(seq.length, parameter(seq, 0), sequence_modifiers(seq));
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
    if (final >= 0x40 && final <= 0x7E) return drop(4);
    return drop(3);
}

// A CSI (ESC [) or SS3 (ESC O) sequence. Cut short by the end of the input
// with no more to come, an introducer alone is Alt with '[' or 'O'; a
// longer start is an unknown sequence, dropped.
// Only the first limit bytes are looked at: a sequence that has not ended
// by then is dropped, whether more bytes are held or may come.
KeyDecoding decode_sequence(const uint8_t* bytes, size_t count, bool more_may_come,
                            size_t limit) {
    bool csi = bytes[1] == '[';
    if (count == 2) {
        return more_may_come ? need_more : give(2, alt_ascii_key(bytes[1]));
    }
    if (csi && bytes[2] == '[') return decode_linux_console(bytes, count, more_may_come);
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
    if (more_may_come && count < limit) return need_more;
    return drop(held);
}

KeyDecoding with_alt(KeyDecoding inner, size_t prefix) {
    if (inner.consumed == 0) return inner;
    inner.consumed += prefix;
    if (!inner.has_key) return inner;
    // The key again with Alt: found through its scan code among the named
    // keys; a character with scan code 0 (from UTF-8) has no Alt form.
    for (const PcKey& k : pc_keys) {
        if (k.plain.scan == inner.key.scan || k.shift.scan == inner.key.scan ||
            k.ctrl.scan == inner.key.scan || k.alt.scan == inner.key.scan) {
            inner.key = k.alt;
            return inner;
        }
    }
    return drop(inner.consumed);
}

KeyDecoding decode_escape(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 1) return more_may_come ? need_more : give(1, pc_keys[escape].plain);
    uint8_t next = bytes[1];
    if (next == '[' || next == 'O') {
        return decode_sequence(bytes, count, more_may_come, longest_key_sequence);
    }
    if (next == esc) {
        // ESC before a sequence is Alt with its key (rxvt: ESC ESC [ A);
        // two ESC bytes alone are Alt+Esc.
        if (count == 2) return more_may_come ? need_more : give(2, pc_keys[escape].alt);
        if (bytes[2] == '[' || bytes[2] == 'O') {
            return with_alt(
                decode_sequence(bytes + 1, count - 1, more_may_come, longest_key_sequence - 1), 1);
        }
        return give(2, pc_keys[escape].alt);
    }
    if (next >= 0x80) {
        // Alt with a non-ASCII character: nothing on the PC; drop both.
        KeyDecoding inner = decode_utf8(bytes + 1, count - 1, more_may_come);
        return inner.consumed == 0 ? inner : drop(inner.consumed + 1);
    }
    return give(2, alt_ascii_key(next));
}
}  // namespace

KeyDecoding decode_key(const uint8_t* bytes, size_t count, bool more_may_come) {
    if (count == 0) return need_more;
    uint8_t first = bytes[0];
    if (first == esc) return decode_escape(bytes, count, more_may_come);
    if (first >= 0x80) return decode_utf8(bytes, count, more_may_come);
    return give(1, ascii_key(first));
}
