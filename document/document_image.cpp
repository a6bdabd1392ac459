#include "document/document_image.h"

#include "document/image_format.h"

namespace {
const uint8_t* image = nullptr;

uint16_t word_at(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

const uint8_t* table() {
    return document_text() + text_length();
}
}  // namespace

void bind_document(const uint8_t* bytes) {
    image = bytes;
}

uint16_t text_length() {
    return word_at(image + image_text_length_offset);
}

uint16_t entry_count() {
    return word_at(image + image_entry_count_offset);
}

const uint8_t* document_text() {
    return image + image_header_length;
}

const uint8_t* line_start(uint16_t line) {
    uint16_t first = word_at(table());
    uint16_t location = word_at(table() + line_entry_length * line);
    return document_text() + static_cast<uint16_t>(location - first);
}
