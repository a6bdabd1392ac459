// Viewers from prebuilt stubs: the terminal stub's marked image slot is
// filled with the banner and the image; the DOS stub is a flat program
// whose last 80 bytes are the banner, with the image appended behind it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StubResult {
    std::vector<uint8_t> program;  // empty when the stub cannot take the image
    std::string error;
};

// A copy of the terminal stub with its slot holding the banner (80 bytes)
// and the image; the rest of the slot zero. The stub must hold exactly one
// slot: the marker followed by the capacity the slot was built with.
StubResult fill_terminal_stub(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                              const std::vector<uint8_t>& image);

// Where the image lies in a DOS program made from a stub of this size: the
// larger of the stub's end and the base the shipped images use.
uint32_t dos_image_location(size_t stub_size);

// The DOS program: the stub with its last 80 bytes replaced by the banner,
// zeros up to dos_image_location, then the image (built for that
// location).
StubResult make_dos_program(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                            const std::vector<uint8_t>& image);

// The image in a filled terminal viewer, as far as its header tells its
// size; empty when the program holds no single slot.
std::vector<uint8_t> image_in_terminal_viewer(const std::vector<uint8_t>& program);
// The banner in a filled terminal viewer; empty when there is no slot.
std::vector<uint8_t> banner_in_terminal_viewer(const std::vector<uint8_t>& program);
