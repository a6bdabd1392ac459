/*
 * Turns differences between two runs into readable gtest failures. expect_same_run goes through
 * the key waits in order and stops at the first screen that differs, which screen_difference
 * describes. The other two checks look at the DOS run alone, one at its final screen and one at
 * its written files. A failed ASSERT leaves just the function it stands in, so a caller's later
 * checks still run.
 */
#include "run_comparison.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {
std::string cell_text(const Cell& cell) {
    // An A in attribute 1Fh becomes 'A' 41/1F, which fits with room to spare; unprintable
    // characters show as a question mark beside their hex value.
    char text[16];
    std::snprintf(text, sizeof text, "'%c' %02X/%02X",
                  cell.character >= 0x20 && cell.character < 0x7F ? cell.character : '?',
                  cell.character, cell.attr);
    return text;
}

// The first difference between two screens, or an empty string.
std::string screen_difference(const Snapshot& model, const Snapshot& dos) {
    std::ostringstream out;
    int shown = 0;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const Cell& a = model.cells[row][column];
            const Cell& b = dos.cells[row][column];
            if (a.character == b.character && a.attr == b.attr) continue;
            // Lists five cells at most but goes on counting, so the total printed below covers the
            // whole screen.
            if (shown++ < 5) {
                out << "  row " << row << " column " << column << ": model " << cell_text(a)
                    << ", DOS " << cell_text(b) << "\n";
            }
        }
    }
    if (shown > 5) out << "  ... " << shown << " cells differ\n";
    if (model.cursor_row != dos.cursor_row || model.cursor_column != dos.cursor_column) {
        out << "  cursor: model (" << int{model.cursor_row} << "," << int{model.cursor_column}
            << "), DOS (" << int{dos.cursor_row} << "," << int{dos.cursor_column} << ")\n";
    }
    if (shown > 0) {
        out << "  DOS row texts:\n";
        for (int row = 0; row < screen_rows; ++row) {
            std::string text = dos.row_text(row);
            for (char& c : text) {
                // Control bytes and those from 7Fh up become dots, so the printed row keeps one
                // plain character per column.
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
            }
            out << "  " << (row < 10 ? " " : "") << row << "|" << text << "|\n";
        }
    }
    return out.str();
}
}  // namespace

void expect_same_run(const DosRun& model, const DosRun& dos) {
    ASSERT_EQ(model.failure, "");
    ASSERT_EQ(dos.failure, "");
    EXPECT_TRUE(dos.ended);
    // Must stop here on a mismatch, because the loop indexes both frame lists by the model's
    // count.
    ASSERT_EQ(dos.frames.size(), model.frames.size()) << "key waits differ";
    for (size_t i = 0; i < model.frames.size(); ++i) {
        const std::string difference = screen_difference(model.frames[i], dos.frames[i]);
        EXPECT_EQ(difference, "") << "at the wait for key " << i;
        if (!difference.empty()) return;  // later frames only repeat the fault
    }
    EXPECT_EQ(screen_difference(model.final_screen, dos.final_screen), "") << "after the end";
    // Compares names and bytes, including files that were there before the run.
    EXPECT_EQ(dos.files, model.files);
}

void expect_left_as_quit(const DosRun& dos) {
    for (int column = 0; column < screen_columns; ++column) {
        const Cell& cell = dos.final_screen.cells[24][column];
        EXPECT_EQ(cell.character, ' ') << "column " << column;
        EXPECT_EQ(cell.attr, 0x07) << "column " << column;
    }
    EXPECT_EQ(dos.final_screen.cursor_row, 23);
    EXPECT_EQ(dos.final_screen.cursor_column, 0);
}

void expect_printed(const DosScenario& scenario, const std::vector<uint8_t>& image,
                    const DosRun& dos) {
    // The length is stored low byte first: 2C 01 means 300, and the text then fills bytes 6 to
    // 305. The header's table location is not used, so a moved image works as well.
    const size_t text_length = static_cast<size_t>(image[0] | image[1] << 8);
    const std::vector<uint8_t> text(image.begin() + 6, image.begin() + 6 + static_cast<long>(text_length));
    for (const std::string& name : scenario.printed) {
        auto file = dos.files.find(name);
        ASSERT_NE(file, dos.files.end()) << name << " was not written";
        EXPECT_EQ(file->second, text) << name;
    }
}
