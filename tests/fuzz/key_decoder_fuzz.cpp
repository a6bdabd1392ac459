// The terminal key decoder on arbitrary input bytes.
//
// The input is what a terminal sends. It is decoded twice: all at once,
// and as it would arrive, one byte at a time, with the decoder asked again
// whenever it needs more and handed what the last call left it (a long
// sequence being dropped). Each time the bytes lie in a heap block of
// exactly their count, so a read past them is caught. Checked:
//  - every byte is consumed: each call takes 1 to count bytes, or 0 only
//    when more may come and fewer than longest_key_sequence bytes are held;
//    with nothing more to come it always takes at least one, so the input
//    ends in at most its length of calls;
//  - a call that consumes bytes gives the same answer whether or not more
//    may come (only a sequence being dropped ends at a pause), and both
//    ways of decoding give the same keys, each ending at the same byte;
//  - every key is one the PC keyboard gives (pc_keyboard_codes below): its
//    scan code is a key's and its character that key's with no modifier,
//    Shift, Ctrl or Alt; or scan code 0 with a character typed on the
//    keypad with Alt.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "terminal/key_decoder.h"
#include "fuzz_check.h"

namespace {
// The (scan, character) pairs of the enhanced PC keyboard, US layout, as
// the BIOS keyboard service reports them: each key alone, with Shift, with
// Ctrl and with Alt. The grey cursor keys give character 0xE0 where the
// keypad's give 0x00 (or their digit with Shift or Num Lock); both count.
struct Code {
    uint8_t scan;
    uint8_t character;
};
constexpr Code pc_keyboard_codes[] = {
    // Esc, the top row, Backspace, Tab.
    {0x01, 0x1B}, {0x01, 0x00},
    {0x02, '1'}, {0x02, '!'}, {0x78, 0},  {0x03, '2'}, {0x03, '@'}, {0x03, 0x00}, {0x79, 0},
    {0x04, '3'}, {0x04, '#'}, {0x7A, 0},  {0x05, '4'}, {0x05, '$'}, {0x7B, 0},
    {0x06, '5'}, {0x06, '%'}, {0x7C, 0},  {0x07, '6'}, {0x07, '^'}, {0x07, 0x1E}, {0x7D, 0},
    {0x08, '7'}, {0x08, '&'}, {0x7E, 0},  {0x09, '8'}, {0x09, '*'}, {0x7F, 0},
    {0x0A, '9'}, {0x0A, '('}, {0x80, 0},  {0x0B, '0'}, {0x0B, ')'}, {0x81, 0},
    {0x0C, '-'}, {0x0C, '_'}, {0x0C, 0x1F}, {0x82, 0}, {0x0D, '='}, {0x0D, '+'}, {0x83, 0},
    {0x0E, 0x08}, {0x0E, 0x7F}, {0x0E, 0x00},
    {0x0F, 0x09}, {0x0F, 0x00}, {0x94, 0x00}, {0xA5, 0x00},
    // Brackets, Enter, the punctuation of the main block.
    {0x1A, '['}, {0x1A, '{'}, {0x1A, 0x1B}, {0x1A, 0}, {0x1B, ']'}, {0x1B, '}'}, {0x1B, 0x1D}, {0x1B, 0},
    {0x1C, 0x0D}, {0x1C, 0x0A}, {0x1C, 0x00},
    {0x27, ';'}, {0x27, ':'}, {0x27, 0}, {0x28, '\''}, {0x28, '"'}, {0x28, 0},
    {0x29, '`'}, {0x29, '~'}, {0x29, 0}, {0x2B, '\\'}, {0x2B, '|'}, {0x2B, 0x1C}, {0x2B, 0},
    {0x33, ','}, {0x33, '<'}, {0x33, 0}, {0x34, '.'}, {0x34, '>'}, {0x34, 0},
    {0x35, '/'}, {0x35, '?'}, {0x35, 0}, {0x39, ' '},
    // Keypad *, -, +, / and Enter.
    {0x37, '*'}, {0x96, 0}, {0x37, 0}, {0x4A, '-'}, {0x8E, 0}, {0x4A, 0},
    {0x4E, '+'}, {0x90, 0}, {0x4E, 0}, {0xE0, '/'}, {0x95, 0}, {0xA4, 0},
    {0xE0, 0x0D}, {0xE0, 0x0A}, {0xA6, 0},
    // F1 to F12, alone, Shift, Ctrl, Alt.
    {0x85, 0}, {0x86, 0}, {0x87, 0}, {0x88, 0}, {0x89, 0}, {0x8A, 0}, {0x8B, 0}, {0x8C, 0},
    // The keypad's cursor keys (0x00, or the digit) and the grey ones (0xE0).
    {0x47, 0}, {0x47, '7'}, {0x77, 0}, {0x47, 0xE0}, {0x77, 0xE0}, {0x97, 0},
    {0x48, 0}, {0x48, '8'}, {0x8D, 0}, {0x48, 0xE0}, {0x8D, 0xE0}, {0x98, 0},
    {0x49, 0}, {0x49, '9'}, {0x84, 0}, {0x49, 0xE0}, {0x84, 0xE0}, {0x99, 0},
    {0x4B, 0}, {0x4B, '4'}, {0x73, 0}, {0x4B, 0xE0}, {0x73, 0xE0}, {0x9B, 0},
    {0x4C, 0}, {0x4C, '5'}, {0x8F, 0},
    {0x4D, 0}, {0x4D, '6'}, {0x74, 0}, {0x4D, 0xE0}, {0x74, 0xE0}, {0x9D, 0},
    {0x4F, 0}, {0x4F, '1'}, {0x75, 0}, {0x4F, 0xE0}, {0x75, 0xE0}, {0x9F, 0},
    {0x50, 0}, {0x50, '2'}, {0x91, 0}, {0x50, 0xE0}, {0x91, 0xE0}, {0xA0, 0},
    {0x51, 0}, {0x51, '3'}, {0x76, 0}, {0x51, 0xE0}, {0x76, 0xE0}, {0xA1, 0},
    {0x52, 0}, {0x52, '0'}, {0x92, 0}, {0x52, 0xE0}, {0x92, 0xE0}, {0xA2, 0},
    {0x53, 0}, {0x53, '.'}, {0x93, 0}, {0x53, 0xE0}, {0x93, 0xE0}, {0xA3, 0},
};

// The letter keys: scan code, and the letter they type.
constexpr Code letter_keys[] = {
    {0x10, 'q'}, {0x11, 'w'}, {0x12, 'e'}, {0x13, 'r'}, {0x14, 't'}, {0x15, 'y'}, {0x16, 'u'},
    {0x17, 'i'}, {0x18, 'o'}, {0x19, 'p'}, {0x1E, 'a'}, {0x1F, 's'}, {0x20, 'd'}, {0x21, 'f'},
    {0x22, 'g'}, {0x23, 'h'}, {0x24, 'j'}, {0x25, 'k'}, {0x26, 'l'}, {0x2C, 'z'}, {0x2D, 'x'},
    {0x2E, 'c'}, {0x2F, 'v'}, {0x30, 'b'}, {0x31, 'n'}, {0x32, 'm'},
};

bool is_pc_code(Key key) {
    // Alt with digits on the keypad types any character, with scan code 0.
    if (key.scan == 0) return key.character != 0;
    for (const Code& c : pc_keyboard_codes) {
        if (c.scan == key.scan && c.character == key.character) return true;
    }
    for (const Code& c : letter_keys) {
        if (c.scan != key.scan) continue;
        const uint8_t letter = c.character;
        return key.character == letter || key.character == letter - 0x20 ||
               key.character == (letter & 0x1F) || key.character == 0;
    }
    // F1 to F10 alone, with Shift, Ctrl and Alt: 0x3B-0x44, 0x54-0x71.
    return key.character == 0 &&
           ((key.scan >= 0x3B && key.scan <= 0x44) || (key.scan >= 0x54 && key.scan <= 0x71));
}

// The bytes in a block of exactly their count.
class ExactBytes {
public:
    ExactBytes(const uint8_t* bytes, size_t count)
        : block_(static_cast<uint8_t*>(std::malloc(count == 0 ? 1 : count))) {
        if (block_ == nullptr) std::abort();
        if (count > 0) std::memcpy(block_, bytes, count);
    }
    ~ExactBytes() { std::free(block_); }
    ExactBytes(const ExactBytes&) = delete;
    ExactBytes& operator=(const ExactBytes&) = delete;
    const uint8_t* data() const { return block_; }

private:
    uint8_t* block_;
};

// A key and the offset of the byte after its last.
struct Decoded {
    size_t end;
    Key key;
};

bool same(const KeyDecoding& a, const KeyDecoding& b) {
    if (a.consumed != b.consumed || a.has_key != b.has_key) return false;
    return !a.has_key || (a.key.scan == b.key.scan && a.key.character == b.key.character);
}

// One call, with the checks that hold for every call.
KeyDecoding decode_checked(const uint8_t* bytes, size_t count, bool more_may_come, Dropping carried) {
    const ExactBytes held(bytes, count);
    const KeyDecoding result = decode_key(held.data(), count, more_may_come, carried);
    FUZZ_CHECK(result.consumed <= count, "consumed %zu of %zu bytes", result.consumed, count);
    if (result.consumed == 0) {
        FUZZ_CHECK(more_may_come, "nothing consumed of %zu bytes with nothing more to come", count);
        FUZZ_CHECK(count < longest_key_sequence, "waits for more with %zu bytes held", count);
    } else if (more_may_come) {
        FUZZ_CHECK(same(result, decode_key(held.data(), count, false, carried)),
                   "the answer for %zu bytes changes when no more may come", count);
    }
    if (result.has_key) {
        FUZZ_CHECK(result.consumed > 0, "a key from no bytes");
        FUZZ_CHECK(is_pc_code(result.key), "scan %02x character %02x is no PC key code",
                   unsigned{result.key.scan}, unsigned{result.key.character});
    }
    return result;
}

std::vector<Decoded> decode_all_at_once(const uint8_t* data, size_t size) {
    std::vector<Decoded> keys;
    size_t at = 0;
    size_t calls = 0;
    Dropping dropping = Dropping::nothing;
    while (at < size) {
        FUZZ_CHECK(++calls <= size, "more calls than bytes");
        const KeyDecoding d = decode_checked(data + at, size - at, false, dropping);
        dropping = d.dropping;
        at += d.consumed;
        if (d.has_key) keys.push_back({at, d.key});
    }
    return keys;
}

// As the bytes arrive: the decoder sees what has come so far and may ask
// for more; once everything has come it is told so.
std::vector<Decoded> decode_as_arriving(const uint8_t* data, size_t size) {
    std::vector<Decoded> keys;
    size_t at = 0;
    size_t arrived = 0;
    Dropping dropping = Dropping::nothing;
    while (at < size) {
        const bool more_may_come = arrived < size;
        if (arrived == at && more_may_come) {
            ++arrived;
            continue;
        }
        const KeyDecoding d = decode_checked(data + at, arrived - at, more_may_come, dropping);
        dropping = d.dropping;
        if (d.consumed == 0) {
            ++arrived;
            continue;
        }
        at += d.consumed;
        if (d.has_key) keys.push_back({at, d.key});
    }
    return keys;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Decoded> whole = decode_all_at_once(data, size);
    const std::vector<Decoded> arriving = decode_as_arriving(data, size);
    FUZZ_CHECK(whole.size() == arriving.size(), "%zu keys at once, %zu as the bytes arrive",
               whole.size(), arriving.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        const Decoded& a = whole[i];
        const Decoded& b = arriving[i];
        FUZZ_CHECK(a.end == b.end && a.key.scan == b.key.scan && a.key.character == b.key.character,
                   "key %zu differs between all at once and as the bytes arrive", i);
    }
    return 0;
}
