// Small fixture documents for tests: a text becomes a document image, lines
// ended by CR LF, locations written with the base 0x0CEF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Each "\n" in the text ends a line (becoming CR LF); a last line without
// one gets one.
std::vector<uint8_t> make_image(const std::string& text);
// A document of count lines "Line 1" ... "Line count".
std::vector<uint8_t> numbered_lines(int count);
// The text bytes of an image: text_length bytes after the three header words.
std::string text_of(const std::vector<uint8_t>& image);
// A document of the given lines, each ended by CR LF.
std::vector<uint8_t> make_image_lines(const std::vector<std::string>& lines);
