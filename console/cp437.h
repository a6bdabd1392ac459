// Code page 437 and UTF-8: the character the PC text screen shows for each
// byte and back, and UTF-8 encoding and decoding. One module for the
// terminal layer (output and keyboard input), the image builder's UTF-8
// input and the tests.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The Unicode code point of the glyph the PC shows for a byte. 0x20-0x7E
// are ASCII; 0x01-0x1F and 0x7F are the PC's glyphs for them (smileys, card
// suits, arrows, the house); 0x80-0xFF the accented letters, box drawing
// and symbols. Byte 0x00 gives U+0000: the screen shows it as a blank.
uint16_t cp437_to_unicode(uint8_t byte);

// The shape of each box-drawing glyph B3h-DAh (the web page draws them and
// tools/screen_to_png.py reads this table from here): four digits, its arm
// up, down, left and right, each 0 (none), 1 (a single line) or 2 (a
// double line). B3h is the single vertical line, "1100".
constexpr uint8_t first_box_glyph = 0xB3;
constexpr uint8_t last_box_glyph = 0xDA;
inline constexpr char box_arms[40][5] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200",
    "0220", "2020", "2010", "1020", "0110", "1001", "1011", "0111",
    "1101", "0011", "1111", "1102", "2201", "2002", "0202", "2022",
    "0222", "2202", "0022", "2222", "1022", "2011", "0122", "0211",
    "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",
};

// The byte whose glyph is the code point, or -1 when code page 437 has no
// such glyph. U+0000 gives 0x00.
int16_t unicode_to_cp437(uint32_t code_point);

// The byte that shows a character in a written text, or -1 when there is
// none: the C0 controls and U+007F are their own bytes; every glyph is its
// byte; a few look-alike characters (Greek small beta for the sharp s, the
// micro sign and mu, ...) are the byte whose glyph shows them.
int16_t cp437_byte_showing(uint32_t code_point);

// Writes the code point as UTF-8 (1 to 4 bytes) and gives the length.
// Code points above U+10FFFF and surrogates give 0 and write nothing.
int utf8_encode(uint32_t code_point, uint8_t* out);

// One UTF-8 character read from the start of some bytes.
struct Utf8Decoding {
    enum Result : uint8_t {
        valid,      // code_point, from length bytes
        invalid,    // the first length bytes start no valid sequence
        cut_short,  // the length bytes given start a valid sequence that needs more
    };
    Result result;
    uint8_t length;
    uint32_t code_point;
};

// Reads the character at bytes[0] (count > 0). Overlong forms, surrogates
// and code points above U+10FFFF are invalid. For an invalid sequence,
// length counts the lead byte and the continuation bytes before the one
// that broke it.
Utf8Decoding utf8_decode(const uint8_t* bytes, size_t count);
