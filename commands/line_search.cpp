#include "commands/line_search.h"

#include "document/document_image.h"
#include "document/markup.h"

namespace {
bool try_line(uint16_t line, int32_t first_byte, LineMatcher matcher, int16_t& column) {
    const uint8_t* start = line_start(line);
    // A first byte at or beyond the end of the content yields nothing.
    for (int32_t i = 0; i < first_byte; ++i) {
        if (start[i] == carriage_return) return false;
    }
    return matcher(start, start + first_byte, column);
}
}  // namespace

bool search_cyclic(int16_t start_line, int32_t first_byte, LineMatcher matcher,
                   int16_t& line, int16_t& column) {
    const int32_t last_line = entry_count() - 2;
    if (start_line >= 0 && start_line <= last_line &&
        try_line(static_cast<uint16_t>(start_line), first_byte, matcher, column)) {
        line = start_line;
        return true;
    }
    for (int32_t l = start_line + 1; l <= last_line; ++l) {
        if (try_line(static_cast<uint16_t>(l), 0, matcher, column)) {
            line = static_cast<int16_t>(l);
            return true;
        }
    }
    const int32_t wrap_end = start_line < last_line ? start_line : last_line;
    for (int32_t l = 0; l <= wrap_end; ++l) {
        if (try_line(static_cast<uint16_t>(l), 0, matcher, column)) {
            line = static_cast<int16_t>(l);
            return true;
        }
    }
    return false;
}
