/*
 * Verifies a finished image from its bytes alone and stops at the first broken rule, which it
 * reports with the numbers that disagree. The header words are read first and the total size is
 * compared with them, because the later walks over text and table take their bounds from those
 * words. The placing in the segment comes next, then the line ends, and last the line table. The
 * table check finds lines by LF alone, so it relies on the line end check having passed.
 */
#include "tools/image_check.h"

namespace {
uint32_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return image_word(bytes.data() + at);
}

// Digits come out lowest first, so each goes in at the front. The loop runs once even for 0, and
// short values are filled up to four digits: 0x1A gives "0x001A", while 0x10000 keeps all five.
std::string hex(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    while (out.size() < 4) out.insert(out.begin(), '0');
    return "0x" + out;
}

// Rule: CR and LF occur only as CR LF, and the text ends with one.
std::string check_line_ends(const uint8_t* text, uint32_t length) {
    // The length is tested first: below 2 the unsigned subtraction would wrap and index far
    // outside the text.
    if (length < 2 || text[length - 2] != 0x0D || text[length - 1] != 0x0A) {
        return "the text does not end with CR LF";
    }
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == 0x0D && (i + 1 == length || text[i + 1] != 0x0A)) {
            return "a CR at text offset " + std::to_string(i) + " is not followed by LF";
        }
        if (text[i] == 0x0A && (i == 0 || text[i - 1] != 0x0D)) {
            return "an LF at text offset " + std::to_string(i) + " does not follow a CR";
        }
    }
    return {};
}

// Rule: entry 0 is the text, entry i the byte after the i-th LF, and the
// last entry the end of the text.
std::string check_line_table(const std::vector<uint8_t>& image, uint32_t text_location,
                             uint32_t length, uint32_t entries) {
    const uint8_t* text = image.data() + image_header_length;
    size_t table = image_header_length + length;
    uint32_t entry = 0;
    uint32_t expected = text_location;
    // The walk includes i == length, because the entry for the end of the text belongs to the last
    // LF, which is the byte before that position. Only text[i - 1] is read, so this reads nothing
    // past the text. For "A", CR, LF, "B", CR, LF the entries fall at i = 0, 3 and 6.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == 0 || text[i - 1] == 0x0A) {
            // Tested before the entry is read, so that surplus lines do not lead the read past the
            // table.
            if (entry == entries) return "the text has more lines than the line table has entries";
            uint32_t actual = word_at(image, table + line_entry_length * entry);
            if (actual != expected) {
                return "line table entry " + std::to_string(entry) + " is " + hex(actual) +
                       ", not " + hex(expected);
            }
            ++entry;
        }
        ++expected;
    }
    if (entry != entries) return "the line table has more entries than the text has lines";
    return {};
}
}  // namespace

std::string check_image(const std::vector<uint8_t>& image, uint32_t base) {
    if (image.size() < image_header_length) return "the image is shorter than its header";
    uint32_t length = word_at(image, image_text_length_offset);
    uint32_t entries = word_at(image, image_entry_count_offset);
    uint32_t table_location = word_at(image, image_table_location_offset);
    uint32_t text_location = base + image_header_length;
    if (image.size() != image_header_length + length + uint32_t{line_entry_length} * entries) {
        return "the image is " + std::to_string(image.size()) + " bytes, not header + text + table (" +
               std::to_string(image_header_length + length + uint32_t{line_entry_length} * entries) + ")";
    }
    // Even one line needs two entries: its start and the end of the text.
    if (entries < 2) return "the text holds no line (entry_count below 2)";
    if (table_location != text_location + length) {
        return "table_location is " + hex(table_location) + ", not the end of the text " +
               hex(text_location + length);
    }
    // A table that ends exactly at the limit still fits.
    if (table_location + uint32_t{line_entry_length} * entries > image_end_limit) {
        return "the line table ends at " + hex(table_location + uint32_t{line_entry_length} * entries) +
               ", above the limit " + hex(image_end_limit) + " that leaves the stack its room";
    }
    std::string broken = check_line_ends(image.data() + image_header_length, length);
    if (!broken.empty()) return broken;
    return check_line_table(image, text_location, length, entries);
}
