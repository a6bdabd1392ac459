// Code page 437: the byte of every character the PC text screen can show,
// and the character each byte shows as.
#pragma once
#include <cstdint>
#include <optional>

// The Unicode character the PC shows for a byte. Byte 0x00 shows as a
// blank; 0x01-0x1F and 0x7F are the glyphs (smileys, card suits, arrows,
// the house) the screen draws for them.
char32_t cp437_glyph(uint8_t byte);

// The byte that shows a Unicode character, or nothing when code page 437
// has no such glyph. The C0 controls and U+007F map to their own bytes;
// the glyphs of 0x01-0x1F and 0x7F map to those bytes too. A few look-alike
// characters (Greek small beta for the sharp s, micro sign and mu) map to
// the glyph that shows them.
std::optional<uint8_t> cp437_byte(char32_t character);
