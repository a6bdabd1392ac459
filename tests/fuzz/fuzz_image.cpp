/*
 * Copies image bytes into a block with no slack, and judges raw image bytes against the layout
 * rules. The judge proves the size from the header words, then tests the table's fixed entries and
 * its fit in the segment, and last walks the text once, matching each LF to its table entry. Later
 * steps index by what earlier ones proved, so the order of the checks must stay. The first broken
 * rule ends the check, and facts is written only once all of them hold.
 */
#include "fuzz_image.h"

#include <cstdlib>
#include <cstring>

namespace {
// Low byte first: F6 0C gives 0x0CF6. The 32-bit result lets sums of words pass 0xFFFF without
// wrapping.
uint32_t word_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
}  // namespace

ExactImage::ExactImage(const std::vector<uint8_t>& bytes)
    : block_(static_cast<uint8_t*>(std::malloc(bytes.size()))), size_(bytes.size()) {
    if (block_ == nullptr) std::abort();
    std::memcpy(block_, bytes.data(), bytes.size());
}

ExactImage::~ExactImage() {
    std::free(block_);
}

std::string broken_image_rule(const uint8_t* image, size_t size, uint32_t expected_text_location,
                              uint16_t stack_room_needed, ImageFacts* facts) {
    if (size < 6) return "shorter than its three header words";
    const uint32_t text_length = word_at(image);
    const uint32_t entry_count = word_at(image + 2);
    const uint32_t table_location = word_at(image + 4);
    // The reads of text and table below stay inside the image because this equality holds.
    if (size != 6 + text_length + 2 * entry_count) {
        return "size is not 6 + text_length + 2 * entry_count (something before or after the table)";
    }
    if (entry_count < 2) return "fewer than two line table entries";
    const uint8_t* text = image + 6;
    const uint8_t* table = text + text_length;
    const uint32_t entry0 = word_at(table);
    if (entry0 != expected_text_location) return "entry 0 is not the location of the text";
    if (table_location != entry0 + text_length) return "table_location is not entry 0 + text_length";
    if (word_at(table + 2 * (entry_count - 1)) != table_location) {
        return "the last entry is not table_location";
    }
    if (table_location + 2 * entry_count > segment_end) return "the table does not fit in 16 bits";
    // stack_room_needed is a uint16_t, so this subtraction cannot go below zero.
    if (table_location + 2 * entry_count > segment_end - stack_room_needed) {
        return "the table leaves too little room for the stack";
    }
    if (text_length < 2 || text[text_length - 2] != 0x0D || text[text_length - 1] != 0x0A) {
        return "the text does not end with CR LF";
    }
    Lines lines;
    std::vector<uint8_t> content;
    uint32_t entry = 1;
    for (uint32_t i = 0; i < text_length; ++i) {
        const uint8_t byte = text[i];
        if (byte == 0x0D) {
            if (i + 1 >= text_length || text[i + 1] != 0x0A) return "a CR not followed by LF";
            continue;
        }
        if (byte == 0x0A) {
            if (i == 0 || text[i - 1] != 0x0D) return "an LF that follows no CR";
            // Must come before the read of the entry, which would otherwise run past the table.
            if (entry >= entry_count) return "more lines than entry_count - 1";
            // With entry 0 at 6 and an LF at i = 3, this entry must be 10.
            if (word_at(table + 2 * entry) != entry0 + i + 1) {
                return "an entry is not the location just after its LF";
            }
            ++entry;
            lines.push_back(content);
            content.clear();
            continue;
        }
        content.push_back(byte);
    }
    // Counting starts at 1 because entry 0 is already checked; two LFs bring it to 3, the count
    // for two lines.
    if (entry != entry_count) return "fewer lines than entry_count - 1";
    if (facts != nullptr) {
        facts->text_length = static_cast<uint16_t>(text_length);
        facts->entry_count = static_cast<uint16_t>(entry_count);
        facts->text_location = static_cast<uint16_t>(entry0);
        facts->lines = std::move(lines);
    }
    return "";
}
