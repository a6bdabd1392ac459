/*
 * Turns cell comparisons on a snapshot into gtest results that name the first failing column and
 * quote the whole row. shows() spreads one attribute over the text and hands over to
 * shows_cells(); the other checks walk the row themselves. They only read the snapshot and do not
 * check the row number, so callers must pass a row of the screen.
 */
#include "support/snapshot_checks.h"

#include <cstdio>

namespace {
std::string hex(uint8_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", value);
    return buffer;
}

std::string describe(const Snapshot& shot, int row) {
    std::string text = shot.row_text(row);
    // Bytes outside 0x20 to 0x7E become dots, so NULs and line-drawing characters cannot garble
    // the message.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
    }
    return "row " + std::to_string(row) + ": \"" + text + "\"";
}
}  // namespace

::testing::AssertionResult shows_cells(const Snapshot& shot, int row, int column,
                                       const std::string& text,
                                       const std::vector<uint8_t>& attrs) {
    // attrs is indexed without a check and must hold at least one entry for each character of
    // text. Empty text succeeds.
    for (size_t i = 0; i < text.size(); ++i) {
        int c = column + static_cast<int>(i);
        // Three characters from column 78 fail here on the third, at column 80, if the first two
        // matched.
        if (c >= screen_columns) return ::testing::AssertionFailure() << "text runs off the row";
        uint8_t want = static_cast<uint8_t>(text[i]);
        if (shot.byte(row, c) != want) {
            return ::testing::AssertionFailure()
                   << "column " << c << " holds " << hex(shot.byte(row, c)) << ", expected "
                   << hex(want) << "; " << describe(shot, row);
        }
        if (shot.attr(row, c) != attrs[i]) {
            return ::testing::AssertionFailure()
                   << "column " << c << " has attribute " << hex(shot.attr(row, c))
                   << ", expected " << hex(attrs[i]) << "; " << describe(shot, row);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows(const Snapshot& shot, int row, int column, const std::string& text,
                                 uint8_t attr) {
    // One copy of attr per character gives shows_cells() the list length it needs.
    return shows_cells(shot, row, column, text, std::vector<uint8_t>(text.size(), attr));
}

::testing::AssertionResult blank(const Snapshot& shot, int row, uint8_t attr, int from_column) {
    // A from_column at or past the right edge leaves nothing to check and succeeds.
    for (int c = from_column; c < screen_columns; ++c) {
        if (shot.byte(row, c) != ' ' || shot.attr(row, c) != attr) {
            return ::testing::AssertionFailure()
                   << "column " << c << " holds " << hex(shot.byte(row, c)) << " in "
                   << hex(shot.attr(row, c)) << ", expected a space in " << hex(attr) << "; "
                   << describe(shot, row);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult holds_scribble_of(const Snapshot& shot, int row, int source_row) {
    // The mark of row 6 is 'G' in 0x5A; after a scroll up by one line it is expected in row 5.
    for (int c = 0; c < screen_columns; ++c) {
        if (shot.byte(row, c) != keys::scribble_char(source_row) ||
            shot.attr(row, c) != keys::scribble_attr) {
            return ::testing::AssertionFailure()
                   << "column " << c << " does not hold the mark of row " << source_row << "; "
                   << describe(shot, row);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult redrawn(const Snapshot& shot, int row) {
    // A mark is recognised by its attribute alone, so this check suits only rows that the viewer
    // does not draw in 0x5A.
    for (int c = 0; c < screen_columns; ++c) {
        if (shot.attr(row, c) == keys::scribble_attr) {
            return ::testing::AssertionFailure()
                   << "column " << c << " still holds a mark; " << describe(shot, row);
        }
    }
    return ::testing::AssertionSuccess();
}
