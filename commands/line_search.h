// The cyclic order in which find, find next and the anchor jump go through
// the document: the start line from a byte position, the lines below it to
// the last line, then the lines from line 0 back to the start line.
#pragma once
#include <stdint.h>

// Looks in one line from the given byte; gives true and sets column (the
// match's position in its line, from the line's first byte) when found.
// It reads up to the line's CR and never beyond it.
using LineMatcher = bool (*)(const uint8_t* line, const uint8_t* from, int16_t& column);

// Tries the lines in the cyclic order from line start_line, byte first_byte.
// On success sets line and column of the first match.
bool search_cyclic(int16_t start_line, int32_t first_byte, LineMatcher matcher,
                   int16_t& line, int16_t& column);
