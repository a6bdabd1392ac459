// The embedded document image (its bytes in document/image_format.h),
// read in place and never changed.
#pragma once
#include <stdint.h>

// Binds the viewer to an image in memory; called once by the program entry.
void bind_document(const uint8_t* image);

uint16_t text_length();
uint16_t entry_count();
// The text's first byte.
const uint8_t* document_text();
// The first byte of line i, for i from 0 to entry_count() - 1 (the last entry
// is the end of the text). A location becomes a text offset by subtracting
// entry 0, so the reader makes no assumption about the image's base.
const uint8_t* line_start(uint16_t line);
