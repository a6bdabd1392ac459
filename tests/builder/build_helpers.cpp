/*
 * Builds texts in-process and makes up stub programs, so that the tests can compare a command's
 * output with bytes they know. fake_terminal_stub relies on append_slot for its slot.
 */
#include "build_helpers.h"

#include "document/image_slot.h"

BuildResult build_text(const std::string& source, const BuildOptions& options) {
    return build_image(std::vector<uint8_t>(source.begin(), source.end()), options);
}

BuildOptions utf8_options() {
    BuildOptions options;
    options.utf8 = true;
    return options;
}

uint16_t word_of(const std::vector<uint8_t>& image, size_t at) {
    // The low byte comes first; at() throws for a position past the end.
    return static_cast<uint16_t>(image.at(at) | image.at(at + 1) << 8);
}

std::vector<std::string> messages_of(const BuildResult& result) {
    std::vector<std::string> out;
    for (const Diagnostic& d : result.diagnostics) out.push_back(format_diagnostic("doc.txt", d));
    return out;
}

void append_slot(std::vector<uint8_t>& stub, uint32_t capacity) {
    stub.insert(stub.end(), slot_marker, slot_marker + slot_marker_length);
    // Low byte first: 0x1234 is stored as 34 12 00 00.
    for (int i = 0; i < 4; ++i) stub.push_back(static_cast<uint8_t>(capacity >> (8 * i)));
    // The area has its full size whatever the capacity field says.
    stub.resize(stub.size() + banner_length + slot_image_capacity, 0);
}

std::vector<uint8_t> fake_terminal_stub() {
    std::vector<uint8_t> stub{'H', 'E', 'A', 'D'};
    append_slot(stub, slot_image_capacity);
    for (char c : std::string("TAIL")) stub.push_back(static_cast<uint8_t>(c));
    return stub;
}

std::vector<uint8_t> fake_dos_stub(size_t size) {
    std::vector<uint8_t> stub(size);
    // Runs from 0x90 to 0x96 and repeats, so no byte is zero.
    for (size_t i = 0; i < size; ++i) stub[i] = static_cast<uint8_t>(0x90 + i % 7);
    return stub;
}
