// The figures of the two shipped documents, on the images the builder
// makes from images/PAGINA1.TXT and PAGINA2.TXT and on the viewers the
// build made from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "build_helpers.h"
#include "document/image_layout.h"
#include "run_command.h"
#include "tools/atomic_file.h"
#include "tools/markup_scanner.h"
#include "tools/image_check.h"
#include "tools/viewer_output.h"

namespace {
struct Figures {
    const char* name;
    uint16_t text_length;
    uint16_t entry_count;
    uint16_t table_location;
    size_t longest_line;
    bool first_line_empty;
};

const Figures shipped[] = {
    {"PAGINA1", 39985, 1189, 0xA926, 76, true},
    {"PAGINA2", 17041, 596, 0x4F86, 75, false},
};

std::vector<uint8_t> source_of(const std::string& name) {
    return read_bytes(std::string(PAGINA_SOURCE_DIR) + "/images/" + name + ".TXT");
}

std::vector<uint8_t> banner_file_of(const std::string& name) {
    std::vector<uint8_t> text = read_bytes(std::string(PAGINA_SOURCE_DIR) + "/images/" + name + ".banner");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<uint8_t> banner(banner_length, ' ');
    banner.front() = banner.back() = 0;
    std::copy(text.begin(), text.end(), banner.begin() + banner_text_position);
    return banner;
}

std::vector<uint8_t> built(const Figures& f, uint32_t base = image_base_location) {
    BuildOptions options;
    options.base = base;
    options.warnings_are_errors = true;
    BuildResult result = build_image(source_of(f.name), options);
    EXPECT_TRUE(result.ok) << f.name << ": " << (result.diagnostics.empty() ? "" : result.diagnostics[0].text);
    return result.image;
}

TEST(ShippedDocuments, HeaderWordsAndLines) {
    for (const Figures& f : shipped) {
        std::vector<uint8_t> image = built(f);
        ASSERT_GE(image.size(), 6u) << f.name;
        EXPECT_EQ(word_of(image, 0), f.text_length) << f.name;
        EXPECT_EQ(word_of(image, 2), f.entry_count) << f.name;
        EXPECT_EQ(word_of(image, 4), f.table_location) << f.name;
        size_t table = 6u + word_of(image, 0);
        EXPECT_EQ(word_of(image, table), image_base_location + image_header_length) << f.name;
        if (f.first_line_empty) {
            EXPECT_EQ(word_of(image, table + 2) - word_of(image, table), 2) << f.name;
        }
        size_t longest = 0;
        for (size_t i = 0; i + 1 < word_of(image, 2); ++i) {
            longest = std::max<size_t>(longest, word_of(image, table + 2 * i + 2) - word_of(image, table + 2 * i) - 2u);
        }
        EXPECT_EQ(longest, f.longest_line) << f.name;
    }
}

TEST(ShippedDocuments, PrintableAsciiOnlyAndNoAnchorMarkers) {
    for (const Figures& f : shipped) {
        std::string text = text_of(built(f));
        ASSERT_FALSE(text.empty()) << f.name;
        for (size_t i = 0; i < text.size(); ++i) {
            auto byte = static_cast<uint8_t>(text[i]);
            bool line_end = (byte == 0x0D && text[i + 1] == 0x0A) || (byte == 0x0A && text[i - 1] == 0x0D);
            ASSERT_TRUE(line_end || (byte >= 0x20 && byte <= 0x7E)) << f.name << " byte at " << i;
        }
        EXPECT_EQ(text.find("~#"), std::string::npos) << f.name;
        std::vector<uint8_t> banner = banner_file_of(f.name);
        for (size_t i = banner_text_position; i < banner_text_position + banner_text_length; ++i) {
            EXPECT_TRUE(banner[i] >= 0x20 && banner[i] <= 0x7E) << f.name << " banner byte " << i;
        }
    }
}

// A colour set on a line is set back to the plain 0x07 before its end, so
// that no line's colour depends on where the reader scrolled from.
TEST(ShippedDocuments, EveryColourEndsOnItsOwnLine) {
    for (const Figures& f : shipped) {
        std::string text = text_of(built(f));
        size_t line_number = 1;
        for (size_t start = 0; start < text.size(); ++line_number) {
            size_t end = text.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << f.name;
            uint8_t attribute = 0x07;
            for (const MarkupEvent& event :
                 scan_line(reinterpret_cast<const uint8_t*>(text.data()) + start, end - start)) {
                if (event.kind == MarkupEvent::Kind::colour_code) attribute = event.value;
            }
            EXPECT_EQ(attribute, 0x07) << f.name << " line " << line_number;
            start = end + 2;
        }
    }
}

#ifdef PAGINA_TERMINAL_VIEWERS
TEST(ShippedDocuments, TerminalViewersCarryTheImageAndBanner) {
    for (const Figures& f : shipped) {
        std::vector<uint8_t> program = read_bytes(std::string(PAGINA_BINARY_DIR) + "/" + f.name);
        ASSERT_FALSE(program.empty()) << f.name;
        EXPECT_EQ(image_in_slot(program), built(f)) << f.name;
        EXPECT_EQ(banner_in_slot(program), banner_file_of(f.name)) << f.name;
    }
}
#endif

#ifdef PAGINA_DOS_VIEWERS
TEST(ShippedDocuments, DosViewersCarryTheImageWhereItLies) {
    std::vector<uint8_t> stub = read_bytes(std::string(PAGINA_BINARY_DIR) + "/dos/viewer-stub.bin");
    ASSERT_GE(stub.size(), 80u);
    uint32_t location = dos_image_location(stub.size());
    for (const Figures& f : shipped) {
        std::vector<uint8_t> program = read_bytes(std::string(PAGINA_BINARY_DIR) + "/dos/" + f.name + ".COM");
        size_t image_at = location - 0x0100;
        ASSERT_GT(program.size(), image_at) << f.name;
        std::vector<uint8_t> image(program.begin() + static_cast<long>(image_at), program.end());
        EXPECT_EQ(image, built(f, location)) << f.name;
        EXPECT_EQ(check_image(image, location), "") << f.name;
        std::vector<uint8_t> banner(program.begin() + static_cast<long>(stub.size()) - 80,
                                    program.begin() + static_cast<long>(stub.size()));
        EXPECT_EQ(banner, banner_file_of(f.name)) << f.name;
        EXPECT_TRUE(std::equal(stub.begin(), stub.end() - 80, program.begin())) << f.name;
        if (location == image_base_location) {
            EXPECT_EQ(word_of(image, 4), f.table_location) << f.name;
        }
    }
}
#endif
}  // namespace

namespace {
// Each entry of a document's contents ("  5.3   Remembered text ...  573"
// in the guide, "16  Prompt field memory .  331" in the quick reference)
// names the line, counted from 1 as N counts, where that section's
// heading stands (or its chapter's, just above the chapter's first
// section): rewriting a section must keep the headings in place.
struct ContentsEntry {
    std::string number;
    int line;
};

std::vector<std::string> lines_of(const std::vector<uint8_t>& text) {
    std::vector<std::string> lines{""};
    for (uint8_t byte : text) {
        if (byte == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(byte);
        }
    }
    return lines;
}

bool all_digits(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// "5" or "5.3".
bool section_number(const std::string& word) {
    size_t dot = word.find('.');
    return dot == std::string::npos ? all_digits(word) : all_digits(word.substr(0, dot)) && all_digits(word.substr(dot + 1));
}

// The entries of the contents lines: a section number, a title with a
// small letter in it, perhaps a run of dots, then a line number.
std::vector<ContentsEntry> contents_entries(const std::vector<std::string>& lines, size_t contents_end) {
    std::vector<ContentsEntry> entries;
    for (size_t i = 0; i < contents_end && i < lines.size(); ++i) {
        std::vector<std::string> words;
        std::istringstream in(lines[i]);
        for (std::string word; in >> word;) words.push_back(word);
        for (size_t w = 0; w + 2 < words.size(); ++w) {
            if (!section_number(words[w]) || !std::isalpha(static_cast<unsigned char>(words[w + 1][0]))) continue;
            size_t end_of_title = w + 1;
            bool small_letter = false;
            while (end_of_title < words.size() && !section_number(words[end_of_title])) {
                for (char c : words[end_of_title]) small_letter = small_letter || (c >= 'a' && c <= 'z');
                ++end_of_title;
            }
            // A chapter's title ends at the next column's section number.
            if (end_of_title == words.size() || !all_digits(words[end_of_title]) || !small_letter) continue;
            entries.push_back({words[w], std::stoi(words[end_of_title])});
            w = end_of_title;
        }
    }
    return entries;
}

// "~0E5.3  Remembered text~07", "~0E 2  THE SCREEN~07": the heading of
// that section.
bool is_heading_of(const std::string& line, const std::string& number) {
    if (line.rfind("~0E", 0) != 0) return false;
    size_t at = line.find_first_not_of(' ', 3);
    return at != std::string::npos && line.compare(at, number.size() + 2, number + "  ") == 0;
}

// The first line of a document that is a numbered heading.
size_t first_numbered_heading(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t at = line.find_first_not_of(' ', 3);
        if ((line.rfind("~0E", 0) == 0 || line.rfind("~0F", 0) == 0) && at != std::string::npos &&
            std::isdigit(static_cast<unsigned char>(line[at]))) {
            return i;
        }
    }
    return lines.size();
}
}  // namespace

TEST(ShippedDocuments, ContentsNameTheLinesOfTheHeadings) {
    for (const char* name : {"PAGINA1", "PAGINA2"}) {
        std::vector<std::string> lines = lines_of(source_of(name));
        // The contents end where the first numbered heading stands.
        std::vector<ContentsEntry> entries = contents_entries(lines, first_numbered_heading(lines));
        // Every section is in the contents.
        size_t headings = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            headings += lines[i].rfind("~0E", 0) == 0 && lines[i].size() > 3 &&
                        (std::isdigit(static_cast<unsigned char>(lines[i][3])) || lines[i][3] == ' ');
        }
        EXPECT_EQ(entries.size(), headings) << name;
        for (const ContentsEntry& entry : entries) {
            ASSERT_GE(entry.line, 1) << name;
            ASSERT_LE(static_cast<size_t>(entry.line), lines.size()) << name;
            // The first section of a chapter is found by its chapter's
            // heading, two lines above its own.
            size_t at = static_cast<size_t>(entry.line) - 1;
            const std::string chapter = entry.number.substr(0, entry.number.find('.'));
            if (lines[at].rfind("~0F" + chapter + "  ", 0) == 0 && at + 2 < lines.size()) at += 2;
            const std::string& heading = lines[at];
            EXPECT_TRUE(is_heading_of(heading, entry.number))
                << name << ": section " << entry.number << " is named at line " << entry.line << ", which reads '"
                << heading << "'";
        }
    }
}
