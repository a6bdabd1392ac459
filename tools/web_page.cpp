#include "tools/web_page.h"

#include <algorithm>
#include <cstring>

#include "document/image_slot.h"
#include "tools/cp437.h"

namespace {
const char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += base64_digits[v >> 18];
        out += base64_digits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? base64_digits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? base64_digits[v & 63] : '=';
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at `at`; false on malformed input.
bool next_utf8(const std::string& text, size_t& at, char32_t& c) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    c = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (size_t i = 1; i < length; ++i) {
        uint8_t b = byte(at + i);
        if ((b & 0xC0) != 0x80) return false;
        c = c << 6 | (b & 0x3Fu);
    }
    static const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += length;
    return true;
}

// The title as HTML text: the five markup characters as references,
// control characters as spaces.
bool escape_title(const std::string& title, std::string& out) {
    for (size_t at = 0; at < title.size();) {
        char32_t c;
        if (!next_utf8(title, at, c)) return false;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                append_utf8(out, c < 0x20 || (c >= 0x7F && c < 0xA0) ? U' ' : c);
        }
    }
    return true;
}

// Where the marker stands, when it stands exactly once.
size_t only_place(const std::vector<uint8_t>& stub, const char* marker) {
    const size_t length = std::strlen(marker);
    auto first = std::search(stub.begin(), stub.end(), marker, marker + length);
    if (first == stub.end()) return std::string::npos;
    if (std::search(first + 1, stub.end(), marker, marker + length) != stub.end()) return std::string::npos;
    return static_cast<size_t>(first - stub.begin());
}

void replace_at(std::vector<uint8_t>& bytes, size_t at, size_t length, const std::string& text) {
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
    bytes.insert(bytes.begin() + static_cast<long>(at), text.begin(), text.end());
}

// The element that carries the image, with its marker and end.
constexpr char image_element_start[] = "<script type=\"text/plain\" id=\"d\">";
}  // namespace

std::string web_title_from_banner(const std::vector<uint8_t>& banner) {
    size_t first = 1, last = banner.size() > 1 ? banner.size() - 1 : 1;
    auto blank = [&](size_t i) { return banner[i] == ' ' || banner[i] == 0; };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    std::string title;
    for (size_t i = first; i < last; ++i) append_utf8(title, cp437_glyph(banner[i]));
    return title;
}

StubResult fill_web_stub(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                         const std::vector<uint8_t>& image, const std::string& title) {
    StubResult result;
    size_t title_at = only_place(stub, web_title_marker);
    size_t image_at = only_place(stub, web_image_marker);
    const size_t start_length = std::strlen(image_element_start);
    if (title_at == std::string::npos || image_at == std::string::npos || title_at > image_at ||
        image_at < start_length ||
        !std::equal(image_element_start, image_element_start + start_length,
                    stub.begin() + static_cast<long>(image_at - start_length))) {
        result.error = "the web stub holds no single title and image place (is it the web viewer stub?)";
        return result;
    }
    if (banner.size() != slot_banner_length) {
        result.error = "the banner is not 80 bytes";
        return result;
    }
    if (image.size() > slot_image_capacity) {
        result.error = "the image (" + std::to_string(image.size()) + " bytes) is larger than the web stub's slot (" +
                       std::to_string(slot_image_capacity) + " bytes)";
        return result;
    }
    std::string escaped;
    if (!escape_title(title, escaped)) {
        result.error = "the --title text is not valid UTF-8";
        return result;
    }
    std::vector<uint8_t> slot = banner;
    slot.insert(slot.end(), image.begin(), image.end());
    result.program = stub;
    // The later place first, so that the earlier one's position holds.
    replace_at(result.program, image_at, std::strlen(web_image_marker), base64(slot));
    replace_at(result.program, title_at, std::strlen(web_title_marker), escaped);
    return result;
}

std::vector<uint8_t> slot_in_web_page(const std::vector<uint8_t>& page) {
    const size_t start_length = std::strlen(image_element_start);
    auto start = std::search(page.begin(), page.end(), image_element_start, image_element_start + start_length);
    if (start == page.end()) return {};
    auto at = start + static_cast<long>(start_length);
    std::vector<uint8_t> out;
    uint32_t value = 0;
    int bits = 0;
    for (; at != page.end() && *at != '<'; ++at) {
        const char* digit = std::strchr(base64_digits, *at);
        if (*at == '=' || digit == nullptr || *at == 0) continue;
        value = value << 6 | static_cast<uint32_t>(digit - base64_digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(value >> bits & 0xFF));
        }
    }
    return out;
}
