#include "tools/web_page.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"
#include "document/image_slot.h"
#include "tools/base64.h"

namespace {
void append_utf8(std::string& out, uint32_t code_point) {
    uint8_t bytes[4];
    int length = utf8_encode(code_point, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// The title as HTML text: the five markup characters as references,
// control characters as spaces.
bool escape_title(const std::string& title, std::string& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(title.data());
    for (size_t at = 0; at < title.size();) {
        Utf8Decoding decoded = utf8_decode(bytes + at, title.size() - at);
        if (decoded.result != Utf8Decoding::valid) return false;
        at += decoded.length;
        uint32_t c = decoded.code_point;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                append_utf8(out, c < 0x20 || (c >= 0x7F && c < 0xA0) ? uint32_t{' '} : c);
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
    size_t first = banner_text_position;
    size_t last = std::min<size_t>(banner.size(), banner_text_position + banner_text_length);
    if (last < first) last = first;
    auto blank = [&](size_t i) { return banner[i] == ' ' || banner[i] == 0; };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    std::string title;
    for (size_t i = first; i < last; ++i) append_utf8(title, cp437_to_unicode(banner[i]));
    return title;
}

StubResult fill_web_page(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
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
    result.error = check_fill(banner, image, slot_image_capacity, "the web stub's slot");
    if (!result.error.empty()) return result;
    std::string escaped;
    if (!escape_title(title, escaped)) {
        result.error = "the --title text is not valid UTF-8";
        return result;
    }
    std::vector<uint8_t> slot = banner;
    slot.insert(slot.end(), image.begin(), image.end());
    result.program = stub;
    // The later place first, so that the earlier one's position holds.
    replace_at(result.program, image_at, std::strlen(web_image_marker), base64_encode(slot.data(), slot.size()));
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
        int digit = base64_digit_value(static_cast<char>(*at));
        if (digit < 0) continue;
        value = value << 6 | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(value >> bits & 0xFF));
        }
    }
    return out;
}
