// Code page 437: the character the PC text screen shows for each byte, and
// back. Shared by the terminal layer (output and keyboard input) and by the
// image builder's UTF-8 input.
#pragma once
#include <stdint.h>

// The Unicode code point of the glyph the PC shows for a byte. 0x20-0x7E
// are ASCII; 0x01-0x1F and 0x7F are the PC's glyphs for them (smileys, card
// suits, arrows, the house); 0x80-0xFF the accented letters, box drawing
// and symbols. Byte 0x00 gives U+0000: the screen shows it as a blank.
uint16_t cp437_to_unicode(uint8_t byte);

// The byte whose glyph is the code point, or -1 when code page 437 has no
// such glyph. U+0000 gives 0x00.
int16_t unicode_to_cp437(uint32_t code_point);

// Writes the code point as UTF-8 (1 to 4 bytes) and gives the length.
// Code points above U+10FFFF and surrogates give 0 and write nothing.
int utf8_encode(uint32_t code_point, uint8_t* out);
