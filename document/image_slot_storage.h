// The image slot of the terminal, web and Windows viewers: the fixed,
// marked area of the program file that the image builder fills with the
// banner and the document image.
#pragma once
#include <stdint.h>

// The slot's slot_size bytes (layout in document/image_slot.h).
const uint8_t* image_slot();

// True while the slot holds no banner and no image: the stub as built.
bool image_slot_is_empty();
