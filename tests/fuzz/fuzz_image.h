// Document images for the fuzz targets: laid out from arbitrary lines at an
// arbitrary base (support/test_document.h), held at the very end of a heap block of exactly their
// size (a read one byte past the line table, or before the header, is a
// fault AddressSanitizer reports), and checked against the rules a valid
// image obeys without using the builder's or the viewer's code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_document.h"

// The lowest location just past the line table that still fits in 16 bits.
constexpr uint32_t segment_end = 0x10000;

// An image copied into a heap block of exactly its size, nothing after it.
class ExactImage {
public:
    explicit ExactImage(const std::vector<uint8_t>& bytes);
    ~ExactImage();
    ExactImage(const ExactImage&) = delete;
    ExactImage& operator=(const ExactImage&) = delete;
    const uint8_t* data() const { return block_; }
    size_t size() const { return size_; }

private:
    uint8_t* block_;
    size_t size_;
};

// What a checked image holds, once it meets every rule.
struct ImageFacts {
    uint16_t text_length = 0;
    uint16_t entry_count = 0;
    uint16_t text_location = 0;  // entry 0
    Lines lines;                 // each line's content, without CR LF
};

// Checks the image rules: the header words, the text made of CR LF lines,
// the line table's entries (entry 0 the text's location, each further entry
// just after an LF, the last equal to table_location), at least one line,
// every location inside 16 bits, the table ending at least stack_room below
// the top of the segment, and nothing after the table. Gives the empty
// string when all hold, else the first rule broken.
std::string broken_image_rule(const uint8_t* image, size_t size, uint32_t expected_text_location,
                              uint16_t stack_room_needed, ImageFacts* facts = nullptr);
