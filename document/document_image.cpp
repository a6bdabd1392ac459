/*
 * Reads header words, text and line table through one shared pointer, so bind_document must come
 * before every other call.
 */
#include "document/document_image.h"

#include "document/image_format.h"

namespace {
const uint8_t* image = nullptr;

const uint8_t* table() {
    return document_text() + text_length();
}
}  // namespace

void bind_document(const uint8_t* bytes) {
    image = bytes;
}

uint16_t text_length() {
    return image_word(image + image_text_length_offset);
}

uint16_t entry_count() {
    return image_word(image + image_entry_count_offset);
}

const uint8_t* document_text() {
    return image + image_header_length;
}

const uint8_t* line_start(uint16_t line) {
    uint16_t first = image_word(table());
    uint16_t location = image_word(table() + line_entry_length * line);
    // The subtraction wraps at 16 bits: first FFF0h and location 0010h give offset 20h.
    return document_text() + static_cast<uint16_t>(location - first);
}
