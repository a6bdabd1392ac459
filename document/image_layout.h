// Where a document image lies in the viewer's 64 KB segment, shared by the
// image builder and the viewer builds.
#pragma once
#include <stdint.h>

#include "document/image_format.h"

// The base the shipped images are written with: the image's first byte.
// The text follows the three header words.
constexpr uint16_t image_base_location = 0x0CEF;

// Room kept free at the top of the segment for the stack, which grows down
// towards the line table. The viewer nests only a few routines deep, but
// the BIOS and DOS services and the hardware interrupts served while the
// viewer waits for a key run on the same stack.
constexpr uint16_t stack_room = 0x0800;

// The DOS viewer stub is a flat binary loaded at 0x0100; its last
// banner_length bytes are the banner, which the builder fills. The image
// lies at the larger of the stub's end and image_base_location; the
// builder pads the gap with zeros and appends the image, so the program
// file ends with the table.
constexpr uint16_t dos_load_location = 0x0100;
