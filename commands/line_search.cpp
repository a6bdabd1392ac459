#include "commands/line_search.h"

#include "document/document_image.h"
#include "document/markup.h"

namespace {
constexpr LineMatch no_match = {-1, 0};

// The match in the line from the first byte, or no_match.
LineMatch try_line(uint16_t line, uint16_t first_byte, LineMatcher matcher) {
    const uint8_t* start = line_start(line);
    // A first byte at or beyond the end of the content yields nothing.
    for (uint16_t i = 0; i < first_byte; ++i) {
        if (start[i] == carriage_return) return no_match;
    }
    LineMatch match = {static_cast<int16_t>(line), 0};
    if (!matcher(start, start + first_byte, match.column)) return no_match;
    return match;
}
}  // namespace

LineMatch search_cyclic(int16_t start_line, uint16_t first_byte, LineMatcher matcher) {
    // A document of at most 65535 bytes of CR LF lines has fewer than 32768
    // lines, so every line number here fits in 16 bits.
    const uint16_t last_line = static_cast<uint16_t>(entry_count() - 2);
    uint16_t line = static_cast<uint16_t>(start_line);
    uint16_t from = first_byte;
    // The start line from its byte, the lines below it, then line 0 to the
    // start line again from its first byte: last_line + 2 tries. A start
    // past the last line begins at line 0, and its one try too many is
    // line 0 again, which gives what it gave the first time.
    for (uint16_t tries = static_cast<uint16_t>(last_line + 2); tries != 0; --tries) {
        if (line > last_line) {
            line = 0;
            from = 0;
        }
        LineMatch match = try_line(line, from, matcher);
        if (match.line >= 0) return match;
        ++line;
        from = 0;
    }
    return no_match;
}
