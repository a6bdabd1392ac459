// Viewers from prebuilt stubs. The terminal and Windows stubs carry a
// marked image slot, filled with the banner and the image; the DOS stub is
// a flat program whose last banner_length bytes are the banner, with the
// image appended behind it. (The web page is filled in tools/web_page.h.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StubResult {
    std::vector<uint8_t> program;  // empty when the stub cannot take the image
    std::string error;
    // The error says what makes the file no stub of the kind ("holds no
    // image slot"); the caller names the file.
    bool not_a_stub = false;
};

// The check every filler makes first: the banner is banner_length bytes
// and the image at most `room` bytes, the room of `place`. Gives the
// problem, or an empty string.
std::string check_fill(const std::vector<uint8_t>& banner, const std::vector<uint8_t>& image, uint64_t room,
                       const std::string& place);

// A copy of a stub with an image slot (the terminal and Windows viewers)
// whose slot holds the banner and the image, the rest of the slot zero.
// The stub must hold exactly one slot: the marker followed by the capacity
// the slot was built with.
StubResult fill_image_slot(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                           const std::vector<uint8_t>& image);

// Where the image lies in a DOS program made from a stub of this size: the
// larger of the stub's end and the base the shipped images use.
uint32_t dos_image_location(size_t stub_size);

// The DOS program: the stub with its last banner_length bytes replaced by
// the banner, zeros up to dos_image_location, then the image (built for
// that location).
StubResult fill_dos_program(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                            const std::vector<uint8_t>& image);

// The image in a program with a filled slot, as far as its header tells
// its size; empty when the program holds no single slot.
std::vector<uint8_t> image_in_slot(const std::vector<uint8_t>& program);
// The banner in a program with a filled slot; empty when there is no slot.
std::vector<uint8_t> banner_in_slot(const std::vector<uint8_t>& program);
