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
