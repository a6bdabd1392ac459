// DOS viewer programs for the tests: the DOS stub with a banner and a
// fixture image laid out as the stub format says (the image at the larger
// of the stub's end and the shipped base, its locations written for where
// it lies), and the way back from a program to its image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The prebuilt DOS viewer stub of this build tree.
const std::vector<uint8_t>& dos_stub();

// Where a program made from the stub holds its image.
uint16_t image_location_for(size_t stub_size);

// A DOS program from the stub, a banner text (bytes 1 to 78, NUL first and
// last) and an image made by make_image (written for the shipped base).
std::vector<uint8_t> make_dos_viewer(const std::vector<uint8_t>& image,
                                     const std::string& banner_text);

// The image a DOS program carries, from its location to the end of the file.
std::vector<uint8_t> image_in_dos_viewer(const std::vector<uint8_t>& program);
// The 80-byte banner of a DOS program.
std::vector<uint8_t> banner_in_dos_viewer(const std::vector<uint8_t>& program);
