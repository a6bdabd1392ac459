/*
 * Builds document images in memory for tests and reads their text back. The string helpers join
 * their lines with "\n" and pass them to make_image, which splits them again for lay_out_image,
 * where the bytes are written. An image is three 16-bit words, the text, then a table of line
 * locations.
 */
#include "support/test_document.h"

namespace {
// Low byte first, so 0x0CEF is written as EF 0C; bits above the sixteenth are dropped.
void push_word(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
}  // namespace

std::vector<uint8_t> lay_out_image(const Lines& lines, uint16_t base) {
    const uint32_t text_location = uint32_t{base} + image_header_length;
    std::vector<uint8_t> text;
    std::vector<uint32_t> entries{text_location};
    for (const auto& line : lines) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(0x0D);
        text.push_back(0x0A);
        // The location just past this line's CR LF, where the next line starts. The last entry is
        // therefore the end of the text: the single line "AB" gives text_location and
        // text_location + 4.
        entries.push_back(text_location + static_cast<uint32_t>(text.size()));
    }
    std::vector<uint8_t> image;
    push_word(image, static_cast<uint32_t>(text.size()));
    push_word(image, static_cast<uint32_t>(entries.size()));
    push_word(image, text_location + static_cast<uint32_t>(text.size()));
    image.insert(image.end(), text.begin(), text.end());
    for (uint32_t entry : entries) push_word(image, entry);
    return image;
}

size_t image_size(const Lines& lines) {
    size_t text = 0;
    for (const auto& line : lines) text += line.size() + 2;
    return image_header_length + text + 2 * (lines.size() + 1);
}

std::vector<uint8_t> make_image(const std::string& text) {
    Lines lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // A "\n" that ends the text opens no further line: "a\n" is one line, "a\n\nb" is
            // three. Empty text still gives one empty line.
            if (i + 1 < text.size()) lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<uint8_t>(text[i]));
        }
    }
    return lay_out_image(lines);
}

std::vector<uint8_t> numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
    return make_image(text);
}

std::string text_of(const std::vector<uint8_t>& image) {
    size_t length = static_cast<size_t>(image[0] | (image[1] << 8));
    return std::string(image.begin() + image_header_length,
                       image.begin() + image_header_length + static_cast<std::ptrdiff_t>(length));
}

std::vector<uint8_t> make_image_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return make_image(text);
}
