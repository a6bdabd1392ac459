#include "document/document_image.h"

namespace {
const uint8_t* image = nullptr;

uint16_t word_at(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

const uint8_t* table() {
    return image + 6 + text_length();
}
}  // namespace

void bind_document(const uint8_t* bytes) {
    image = bytes;
}

uint16_t text_length() {
    return word_at(image);
}

uint16_t entry_count() {
    return word_at(image + 2);
}

const uint8_t* document_text() {
    return image + 6;
}

const uint8_t* line_start(uint16_t line) {
    uint16_t first = word_at(table());
    uint16_t location = word_at(table() + 2 * line);
    return document_text() + static_cast<uint16_t>(location - first);
}
