// The fixed, marked area of the terminal and Windows viewer stubs that the
// image builder fills: a marker, the area's capacity, the banner, then
// room for the document image. The stub is built once; the builder finds
// the marker in a copy of it and writes the banner and the image behind
// it. The web viewer holds the banner and the image the same way.
#pragma once
#include <stdint.h>

#include "document/image_format.h"

constexpr int slot_marker_length = 16;
// The marker as it stands in the stub; the builder looks for these bytes.
constexpr char slot_marker[slot_marker_length + 1] = "PAGINA:IMAGESLOT";
// Room for the largest image the 64 KB segment can hold.
constexpr uint32_t slot_image_capacity = segment_size;

// Byte positions inside the slot.
constexpr uint32_t slot_capacity_position = slot_marker_length;        // 32-bit LE
constexpr uint32_t slot_banner_position = slot_capacity_position + 4;  // banner_length bytes
constexpr uint32_t slot_image_position = slot_banner_position + banner_length;
constexpr uint32_t slot_size = slot_image_position + slot_image_capacity;

// The fewest bytes a filled slot holds from its banner on: the banner and
// an image header.
constexpr uint32_t slot_least_filling = banner_length + image_header_length;
