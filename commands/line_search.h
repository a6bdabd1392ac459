// The cyclic order in which find, find next and the anchor jump go through
// the document: the start line from a byte position, the lines below it to
// the last line, then the lines from line 0 back to the start line; and
// what each looks for in a line, the find text or an anchor's markers.
#pragma once
#include <stdint.h>

// What a search looks for: the anchor markers of one name ('1' to '9' or
// '0'), or the find text.
constexpr uint8_t sought_find_text = 0;

// The line and column of a match; line is -1 when there is none.
struct LineMatch {
    int16_t line;
    int16_t column;
};

// Tries the lines in the cyclic order from line start_line, byte first_byte,
// and gives the first match of what is sought: for the find text the column
// is 0, for an anchor the marker's position in its line. A position fits in
// 16 bits unsigned: a line holds fewer than 65536 bytes, and first_byte can
// be column_offset + 1.
LineMatch search_cyclic(int16_t start_line, uint16_t first_byte, uint8_t sought);
