// Small fixture documents for tests: lines become a document image, each
// line ended by CR LF, its locations written for a base (the shipped base
// 0CEFh unless one is given).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/image_layout.h"

// Lines are content bytes without their CR LF.
using Lines = std::vector<std::vector<uint8_t>>;

// The image of the lines with its text just after the header at base.
std::vector<uint8_t> lay_out_image(const Lines& lines, uint16_t base = image_base_location);
// Bytes of the image of these lines: header + text + 2 * (lines + 1).
size_t image_size(const Lines& lines);

// Each "\n" in the text ends a line (becoming CR LF); a last line without
// one gets one.
std::vector<uint8_t> make_image(const std::string& text);
// A document of count lines "Line 1" ... "Line count".
std::vector<uint8_t> numbered_lines(int count);
// The text bytes of an image: text_length bytes after the three header words.
std::string text_of(const std::vector<uint8_t>& image);
// A document of the given lines, each ended by CR LF.
std::vector<uint8_t> make_image_lines(const std::vector<std::string>& lines);
