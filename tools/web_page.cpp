#include "tools/web_page.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"
#include "console/pc_colours.h"
#include "document/image_slot.h"
#include "document/markup.h"
#include "state/view_state.h"
#include "tools/base64.h"

namespace {
void append_utf8(std::string& out, uint32_t code_point) {
    uint8_t bytes[4];
    int length = utf8_encode(code_point, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// A glyph as HTML text: the three characters that could open markup or a
// reference as references.
void append_glyph(std::string& out, uint8_t byte) {
    switch (byte) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Byte 0 is shown as a space, since a NUL character can't stand in HTML text.
        default: append_utf8(out, byte == 0 ? uint32_t{' '} : cp437_to_unicode(byte));
    }
}

void open_run(std::string& out, uint8_t attr) {
    out += "<span class=\"f";
    out += std::to_string(foreground_colour(attr));
    out += " b";
    out += std::to_string(background_colour(attr));
    if (blinks(attr)) out += " k";
    out += "\">";
}

// One line, from its first byte up to its CR, as the renderer reads it; the
// running attribute is carried in and out. A line that shows nothing holds
// a line break, so that it is a line when copied. A line that ends in an
// attribute with a background other than black carries that background
// (bB) for the rest of its 80 columns, as the screen's row does in a block
// of that colour.
void append_line(std::string& out, const uint8_t* at, uint8_t& attr) {
    const size_t start = out.size();
    out += "<div>";
    bool open = false, shown = false;
    for (MarkupStep step = read_markup(at); step.kind != MarkupStep::line_end; step = read_markup(at)) {
        at += markup_length(step.kind);
        if (step.kind == MarkupStep::colour_code && step.value != attr) {
            if (open) out += "</span>";
            open = false;
            attr = step.value;
        }
        if (!shows_a_cell(step.kind)) continue;
        if (!open) open_run(out, attr);
        open = shown = true;
        append_glyph(out, step.value);
    }
    if (open) out += "</span>";
    out += shown ? "</div>" : "<br></div>";
    if (background_colour(attr) != 0) out.insert(start + 4, " class=\"b" + std::to_string(background_colour(attr)) + "\"");
}

// The title as HTML text: the five markup characters as references,
// control characters as spaces.
bool escape_title(const std::string& title, std::string& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(title.data());
    for (size_t at = 0; at < title.size();) {
        Utf8Decoding decoded = utf8_decode(bytes + at, title.size() - at);
        // On failure out may already hold the part before the invalid bytes, so the caller must
        // not use it.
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
                // Besides the codes below 0x20 this covers 0x7F and the control range 0x80 to
                // 0x9F. A tab becomes one space.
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
    // Searching on from the next byte finds a second copy even if it overlaps the first. A marker
    // found twice is reported like one not found.
    if (std::search(first + 1, stub.end(), marker, marker + length) != stub.end()) return std::string::npos;
    return static_cast<size_t>(first - stub.begin());
}

// The text may be longer or shorter than what it replaces, so positions behind it shift while
// those before it hold.
void replace_at(std::vector<uint8_t>& bytes, size_t at, size_t length, const std::string& text) {
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
    bytes.insert(bytes.begin() + static_cast<long>(at), text.begin(), text.end());
}

// The element that carries the image, with its marker and end.
constexpr char image_element_start[] = "<script type=\"text/plain\" id=\"d\">";
}  // namespace

std::string web_text_view(const std::vector<uint8_t>& image) {
    std::string out;
    if (image.size() < image_header_length) return out;
    const size_t text_length = image_word(image.data() + image_text_length_offset);
    // The test above makes this subtraction unable to wrap. A text length that reaches beyond the
    // image gives an empty view.
    if (text_length > image.size() - image_header_length) return out;
    // A line is read up to its CR, markup a byte or two beyond where it
    // starts: the text is read from a copy that ends with CR LF whatever
    // the image holds, so no line or code runs past its end.
    const auto first = image.begin() + image_header_length;
    std::vector<uint8_t> text(first, first + static_cast<long>(text_length));
    text.push_back(carriage_return);
    text.push_back(line_feed);
    uint8_t attr = start_view.text_attr;
    for (size_t at = 0; at < text_length;) {
        append_line(out, text.data() + at, attr);
        // The CR added at the end means the search can't fail. For AB CR LF C CR LF, at goes 0, 4,
        // 7 and stops at the length 7; for a bare AB it goes from 0 to 4, past the length 2, and
        // stops too.
        const void* cr = std::memchr(text.data() + at, carriage_return, text.size() - at);
        at = static_cast<size_t>(static_cast<const uint8_t*>(cr) - text.data()) + 2;
    }
    return out;
}

std::string web_first_screen(const FirstScreen& first) {
    std::string out;
    for (const auto& row : first.cells) {
        out += "<div class=\"p\">";
        for (int column = 0; column < screen_columns; ++column) {
            // A span opens where the cell to the left differs and closes where the one to the
            // right differs, so the two stay paired. Attributes 7, 7, 31 give two spans. The tests
            // for the row's edges come first and keep the index inside the row.
            if (column == 0 || row[column - 1].attr != row[column].attr) open_run(out, row[column].attr);
            append_glyph(out, row[column].character);
            if (column + 1 == screen_columns || row[column + 1].attr != row[column].attr) out += "</span>";
        }
        out += "</div>";
    }
    return out;
}

std::string web_title_from_banner(const std::vector<uint8_t>& banner) {
    size_t first = banner_text_position;
    size_t last = std::min<size_t>(banner.size(), banner_text_position + banner_text_length);
    // A banner that ends before its text field gives an empty range, and so an empty title. Only
    // blanks at the two ends are trimmed; those between words stay.
    if (last < first) last = first;
    auto blank = [&](size_t i) { return banner[i] == ' ' || banner[i] == 0; };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
    std::string title;
    for (size_t i = first; i < last; ++i) append_utf8(title, cp437_to_unicode(banner[i]));
    return title;
}

std::string web_title_from_file_name(const std::string& name) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    std::string title;
    for (size_t at = 0; at < name.size();) {
        Utf8Decoding decoded = utf8_decode(bytes + at, name.size() - at);
        append_utf8(title, decoded.result == Utf8Decoding::valid ? decoded.code_point : 0xFFFD);
        at += decoded.length > 0 ? decoded.length : 1;
    }
    return title;
}

StubResult fill_web_page(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& banner,
                         const std::vector<uint8_t>& image, const std::string& title,
                         const FirstScreen& first) {
    StubResult result;
    const char* markers[] = {web_title_marker, web_heading_marker, web_screen_marker, web_text_marker,
                             web_image_marker};
    constexpr size_t count = sizeof markers / sizeof markers[0];
    size_t places[count];
    bool in_order = true;
    for (size_t i = 0; i < count; ++i) {
        places[i] = only_place(stub, markers[i]);
        in_order = in_order && places[i] != std::string::npos && (i == 0 || places[i] > places[i - 1]);
    }
    const size_t image_at = places[count - 1];
    const size_t start_length = std::strlen(image_element_start);
    if (!in_order || image_at < start_length ||
        !std::equal(image_element_start, image_element_start + start_length,
                    stub.begin() + static_cast<long>(image_at - start_length))) {
        result.error = "it holds no single title, heading, screen, text and image place in order";
        result.not_a_stub = true;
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
    // The later places first, so that the earlier ones' positions hold.
    const std::string values[] = {escaped, escaped, web_first_screen(first), web_text_view(image),
                                  base64_encode(slot.data(), slot.size())};
    for (size_t i = count; i-- > 0;) replace_at(result.program, places[i], std::strlen(markers[i]), values[i]);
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
    // The next tag's opening bracket ends the data. Characters that aren't base64 digits, such as
    // padding and line breaks, are skipped.
    for (; at != page.end() && *at != '<'; ++at) {
        int digit = base64_digit_value(static_cast<char>(*at));
        if (digit < 0) continue;
        value = value << 6 | static_cast<uint32_t>(digit);
        bits += 6;
        // Digits add six bits each, and a byte leaves as soon as eight are there. For TWFu the
        // digits are 19, 22, 5, 46: after the second, 12 bits are held, 77 goes out and 4 remain;
        // then 97 and 110 follow. Older bits left in value are masked off, and a remainder under
        // eight bits at the end is dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(value >> bits & 0xFF));
        }
    }
    return out;
}
