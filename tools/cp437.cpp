#include "tools/cp437.h"

#include "console/cp437.h"

namespace {
struct LookAlike {
    char32_t character;
    uint8_t byte;
};
// Characters that are not the glyph of a byte but are shown by it.
constexpr LookAlike look_alikes[] = {
    {0x03B2, 0xE1},  // Greek small beta: the sharp s glyph
    {0x03BC, 0xE6},  // Greek small mu: the micro sign
    {0x2126, 0xEA},  // ohm sign: capital omega
    {0x2211, 0xE4},  // n-ary summation: capital sigma
    {0x2208, 0xEE},  // element of: small epsilon
    {0x03D5, 0xED},  // phi symbol: small phi
};
}  // namespace

char32_t cp437_glyph(uint8_t byte) {
    return cp437_to_unicode(byte);
}

std::optional<uint8_t> cp437_byte(char32_t character) {
    if (character < 0x80) return static_cast<uint8_t>(character);
    int16_t byte = unicode_to_cp437(static_cast<uint32_t>(character));
    if (byte > 0) return static_cast<uint8_t>(byte);
    for (const LookAlike& alike : look_alikes) {
        if (alike.character == character) return alike.byte;
    }
    return std::nullopt;
}
