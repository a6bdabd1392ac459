#include "support/test_document.h"

namespace {
void push_word(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
}  // namespace

std::vector<uint8_t> make_image(const std::string& text) {
    constexpr uint32_t text_location = 0x0CEF + 6;
    std::vector<uint8_t> body;
    std::vector<uint32_t> entries{text_location};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            body.push_back(0x0D);
            body.push_back(0x0A);
            entries.push_back(text_location + static_cast<uint32_t>(body.size()));
        } else {
            body.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    if (text.empty() || text.back() != '\n') {
        body.push_back(0x0D);
        body.push_back(0x0A);
        entries.push_back(text_location + static_cast<uint32_t>(body.size()));
    }
    std::vector<uint8_t> image;
    push_word(image, static_cast<uint32_t>(body.size()));
    push_word(image, static_cast<uint32_t>(entries.size()));
    push_word(image, text_location + static_cast<uint32_t>(body.size()));
    for (uint8_t byte : body) image.push_back(byte);
    for (uint32_t entry : entries) push_word(image, entry);
    return image;
}

std::vector<uint8_t> numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
    return make_image(text);
}

std::string text_of(const std::vector<uint8_t>& image) {
    size_t length = static_cast<size_t>(image[0] | (image[1] << 8));
    return std::string(image.begin() + 6, image.begin() + 6 + static_cast<std::ptrdiff_t>(length));
}

std::vector<uint8_t> make_image_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return make_image(text);
}
