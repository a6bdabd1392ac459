// The bytes of a document image and of the banner the viewers show above
// it, shared by the viewer builds, the image builder and its fillers.
//
// The image: a header of three 16-bit little-endian words, the text as
// CR LF lines, then the line table: one 16-bit location per line start and
// one for the end of the text. The banner: NUL, 78 bytes of text, NUL.
#pragma once
#include <stdint.h>

// The header's words, by their offset in the image.
constexpr uint16_t image_text_length_offset = 0;
constexpr uint16_t image_entry_count_offset = 2;
constexpr uint16_t image_table_location_offset = 4;
constexpr uint16_t image_header_length = 6;
// One entry of the line table: a 16-bit location.
constexpr uint16_t line_entry_length = 2;

// A 16-bit little-endian word of the image: a header word or a table entry.
constexpr uint16_t image_word(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The banner row: one NUL byte, the text, one NUL byte.
constexpr uint16_t banner_length = 80;
constexpr uint16_t banner_text_position = 1;
constexpr uint16_t banner_text_length = 78;
static_assert(banner_text_position + banner_text_length + 1 == banner_length);

// The 64 KB segment an image is located in.
constexpr uint32_t segment_size = 0x10000;
