// The fixed, marked area of the terminal viewer stub that the image builder
// fills: a marker, the area's capacity, the 80-byte banner, then room for
// the document image. The stub is built once; the builder finds the marker
// in a copy of it and writes the banner and the image behind it.
#pragma once
#include <stdint.h>

constexpr int slot_marker_length = 16;
// The marker as it stands in the stub; the builder looks for these bytes.
constexpr char slot_marker[slot_marker_length + 1] = "PAGINA:IMAGESLOT";
// Room for the largest image the 64 KB segment can hold.
constexpr uint32_t slot_image_capacity = 0x10000;
constexpr int slot_banner_length = 80;

// Byte positions inside the slot.
constexpr uint32_t slot_capacity_position = slot_marker_length;        // 32-bit LE
constexpr uint32_t slot_banner_position = slot_capacity_position + 4;  // 80 bytes
constexpr uint32_t slot_image_position = slot_banner_position + slot_banner_length;
constexpr uint32_t slot_size = slot_image_position + slot_image_capacity;
