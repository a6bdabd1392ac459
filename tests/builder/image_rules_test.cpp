// The rules of a valid image, on what the builder makes and on images
// broken one rule at a time.
#include <gtest/gtest.h>

#include "build_helpers.h"
#include "document/image_layout.h"
#include "support/test_document.h"
#include "tools/image_check.h"

namespace {
const char* const sources[] = {
    "x",
    "\n",
    "\n\n\n",
    "first\nsecond\r\nthird",
    "~1Fcolour~07 and ~~tilde and ~#1anchor\n",
    "end with marker ~#\n~1\n",
    "\ttab\tstops\t\n",
};

TEST(ImageRules, EveryBuiltImageMeetsThemAtEveryBase) {
    for (uint32_t base : {uint32_t{image_base_location}, dos_load_location + 4080u, 0x2000u}) {
        for (const char* source : sources) {
            BuildOptions options;
            options.base = base;
            BuildResult result = build_text(source, options);
            ASSERT_TRUE(result.ok) << source;
            EXPECT_EQ(check_image(result.image, base), "") << source;
            EXPECT_EQ(word_of(result.image, 6 + word_of(result.image, 0)), base + 6) << "entry 0";
        }
    }
}

TEST(ImageRules, BuiltImageIsTheOneTheTestFixturesMake) {
    // The test fixtures build images by a separate, plain routine.
    for (const char* text : {"a\nbb\n\nccc\n", "one line", "\nfirst empty\n"}) {
        BuildResult result = build_text(text);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.image, make_image(text)) << text;
    }
}

// A valid image of three lines "ab", "", "c" at 0x0CEF: text at 0x0CF5
// (image offset 6), 9 bytes; the table at offset 15 with the entries
// 0x0CF5, 0x0CF9, 0x0CFB, 0x0CFE.
std::vector<uint8_t> valid_image() {
    return make_image("ab\n\nc\n");
}

void put_word(std::vector<uint8_t>& image, size_t at, uint16_t value) {
    image[at] = static_cast<uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
}

struct Breakage {
    const char* rule;
    void (*apply)(std::vector<uint8_t>&);
};

const Breakage breakages[] = {
    {"image cut short", [](std::vector<uint8_t>& i) { i.pop_back(); }},
    {"byte after the table", [](std::vector<uint8_t>& i) { i.push_back(0); }},
    {"header only", [](std::vector<uint8_t>& i) { i.resize(4); }},
    {"text_length one more", [](std::vector<uint8_t>& i) { put_word(i, 0, 10); i.insert(i.begin() + 15, 0); }},
    {"no lines", [](std::vector<uint8_t>& i) { i = {0, 0, 1, 0, 0xF5, 0x0C, 0xF5, 0x0C}; }},
    {"table_location off", [](std::vector<uint8_t>& i) { put_word(i, 4, 0x0CFF); }},
    {"entry 0 not the text", [](std::vector<uint8_t>& i) { put_word(i, 15, 0x0CF6); }},
    {"middle entry off", [](std::vector<uint8_t>& i) { put_word(i, 17, 0x0CFA); }},
    {"last entry off", [](std::vector<uint8_t>& i) { put_word(i, 21, 0x0CFD); }},
    {"CR without LF", [](std::vector<uint8_t>& i) { i[7] = 0x0D; }},
    {"LF without CR", [](std::vector<uint8_t>& i) { i[6] = 0x0A; }},
    {"text without its last line end", [](std::vector<uint8_t>& i) { i[14] = 'x'; }},
};

TEST(ImageRules, EachBrokenRuleIsFound) {
    ASSERT_EQ(check_image(valid_image(), image_base_location), "");
    for (const Breakage& b : breakages) {
        std::vector<uint8_t> image = valid_image();
        b.apply(image);
        EXPECT_NE(check_image(image, image_base_location), "") << b.rule;
    }
    EXPECT_NE(check_image(valid_image(), image_base_location + 1), "") << "other base";
}

TEST(ImageRules, TableEndingAboveTheStackRoomIsRefused) {
    // "x" makes 13 bytes of image (header, "x" CR LF, two entries): at
    // 0xF800 - 13 it ends right at the limit, one byte higher it does not.
    constexpr uint32_t table_limit = 0x10000 - stack_room;  // 0xF800
    BuildOptions options;
    options.base = table_limit - 13;
    BuildResult fits = build_text("x\n", options);
    ASSERT_TRUE(fits.ok);
    EXPECT_EQ(fits.image.size(), 13u);
    EXPECT_EQ(check_image(fits.image, table_limit - 13), "");
    options.base = table_limit - 12;
    EXPECT_FALSE(build_text("x\n", options).ok);
    // Read as if they lay one byte higher, the same bytes break rule 1.
    EXPECT_NE(check_image(fits.image, table_limit - 12), "");
}
}  // namespace
