// The rules every document image obeys, checked on the bytes of one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/image_layout.h"

// The highest location the line table may reach: the top of the 64 KB
// segment less the room kept for the stack.
constexpr uint32_t image_end_limit = segment_size - stack_room;

// Checks an image whose first byte lies at location `base`: its size, the
// header words, the text's line ends, every line table entry, and the fit
// in the segment below the stack. Gives the rule broken, or an empty
// string when the image meets them all.
std::string check_image(const std::vector<uint8_t>& image, uint32_t base);
