#include "commands/line_search.h"

#include "commands/find.h"
#include "document/document_image.h"
#include "document/markup.h"

namespace {
constexpr LineMatch no_match = {-1, 0};

// The largest position column_offset can hold.
constexpr int32_t column_limit = 0x7FFF;

// The column of what is sought in the line from the given byte, or -1.
int16_t match_column(const uint8_t* line, const uint8_t* from, uint8_t sought) {
    if (sought == sought_find_text) return match_in_line(from) ? 0 : -1;
    const uint8_t* marker = find_anchor_in_line(from, sought);
    if (marker == nullptr) return -1;
    // A marker further into its line than column_offset can reach is passed
    // over, with every later one in the line: stored, its position would
    // turn negative and the next search would start before the line.
    if (marker - line > column_limit) return -1;
    return static_cast<int16_t>(marker - line);
}

// The match in the line from the first byte, or no_match.
LineMatch try_line(uint16_t line, uint16_t first_byte, uint8_t sought) {
    const uint8_t* start = line_start(line);
    // A first byte at or beyond the end of the content yields nothing.
    for (uint16_t i = 0; i < first_byte; ++i) {
        if (start[i] == carriage_return) return no_match;
    }
    int16_t column = match_column(start, start + first_byte, sought);
    if (column < 0) return no_match;
    return {static_cast<int16_t>(line), column};
}
}  // namespace

LineMatch search_cyclic(int16_t start_line, uint16_t first_byte, uint8_t sought) {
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
        LineMatch match = try_line(line, from, sought);
        if (match.line >= 0) return match;
        ++line;
        from = 0;
    }
    return no_match;
}
