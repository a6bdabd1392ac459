/*
 * Prints the figures of a built image as labelled lines on standard output, deriving the places of
 * text and table from the image's base. The helpers turn bytes and counts into text, and the
 * closing flush turns a failed write into a failure of the run.
 */
#include "tools/stats_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/atomic_file.h"
#include "tools/build_failure.h"
#include "tools/image_check.h"

namespace {
std::string hex4(uint32_t value) {
    // Larger values get more than four digits; eight, the most for 32 bits, still fit.
    char text[12];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string name_of_byte(uint8_t byte) {
    // A space is left out of the quoted form and shown as 0x20, since it would be hard to see
    // between quotes.
    if (byte > 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string anchor_list(const DocumentStats& stats) {
    std::string anchors;
    for (const auto& [name, count] : stats.anchors) {
        anchors += (anchors.empty() ? "" : ", ") + name_of_byte(name) + " x" + std::to_string(count);
    }
    return anchors.empty() ? "none" : anchors;
}

std::string colour_code_list(const DocumentStats& stats) {
    std::string codes;
    for (const auto& [attr, count] : stats.colour_codes) {
        char code[8];
        // Attribute 0x1F used three times is listed as "~1F x3".
        std::snprintf(code, sizeof code, "~%02X", attr);
        codes += (codes.empty() ? "" : ", ") + std::string(code) + " x" + std::to_string(count);
    }
    return codes.empty() ? "none" : codes;
}
}  // namespace

void print_stats(const DocumentStats& stats, uint32_t base) {
    std::printf("text bytes    %u\n", stats.text_bytes);
    std::printf("lines         %u\n", stats.lines);
    std::printf("longest line  %u bytes (line %u)\n", stats.longest_line, stats.longest_line_number);
    std::printf("widest line   %u cells (line %u)\n", stats.widest_line, stats.widest_line_number);
    std::printf("anchors       %s\n", anchor_list(stats).c_str());
    std::printf("colour codes  %s\n", colour_code_list(stats).c_str());
    // The text follows the header and the table follows the text: text at 0x0120 with 0x0200 bytes
    // puts the table at 0x0320.
    uint32_t text_location = base + image_header_length;
    std::printf("image size    %u bytes (image at %s, text at %s, table at %s)\n", stats.image_size,
                hex4(base).c_str(), hex4(text_location).c_str(), hex4(text_location + stats.text_bytes).c_str());
    std::printf("room left     %lld bytes (the table must end by %s)\n", static_cast<long long>(stats.room_left),
                hex4(image_end_limit).c_str());
    finish_standard_output();
}

void finish_standard_output() {
    // The results of printf are not checked above; the stream's error flag stays set, so ferror
    // also catches a write that failed before this flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(std::string("cannot write the standard output: ") + error_text(errno));
    }
}
