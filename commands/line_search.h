// The cyclic order in which find, find next and the anchor jump go through
// the document: the start line from a byte position, the lines below it to
// the last line, then the lines from line 0 back to the start line.
#pragma once
#include <stdint.h>

// Looks in one line from the given byte; gives true and sets column (the
// match's position in its line, from the line's first byte) when found.
// It reads up to the line's CR and never beyond it.
using LineMatcher = bool (*)(const uint8_t* line, const uint8_t* from, int16_t& column);

// The line and column of a match; line is -1 when there is none.
struct LineMatch {
    int16_t line;
    int16_t column;
};

// Tries the lines in the cyclic order from line start_line, byte first_byte,
// and gives the first match. A position fits in 16 bits unsigned: a line
// holds fewer than 65536 bytes, and first_byte can be column_offset + 1.
LineMatch search_cyclic(int16_t start_line, uint16_t first_byte, LineMatcher matcher);
