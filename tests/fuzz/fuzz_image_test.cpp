// The fuzz targets' own image check must catch each broken rule, or the
// builder target would pass images that break one.
#include <gtest/gtest.h>

#include <functional>

#include "document/image_layout.h"
#include "fuzz_image.h"

namespace {
// The empty second line puts two CR LF pairs back to back and needs an entry of its own, three in
// all.
const Lines two_lines = {{'a', 'b'}, {}};

std::string check(const std::vector<uint8_t>& image,
                  uint32_t text_location = image_base_location + image_header_length) {
    return broken_image_rule(image.data(), image.size(), text_location, stack_room);
}

// Writes low byte first, as the image check reads it; bits above the low 16 are lost.
void put_word(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    image[at] = static_cast<uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

TEST(FuzzImageCheck, AcceptsLaidOutImagesAndReportsTheirLines) {
    ImageFacts facts;
    const std::vector<uint8_t> image = lay_out_image(two_lines, image_base_location);
    EXPECT_EQ(image.size(), image_size(two_lines));
    EXPECT_EQ(broken_image_rule(image.data(), image.size(), image_base_location + image_header_length, stack_room,
                                &facts),
              "");
    EXPECT_EQ(facts.lines, two_lines);
    EXPECT_EQ(facts.entry_count, 3);
    // Laid out at 0, the text follows the six header bytes, so entry 0 must be 6.
    EXPECT_EQ(check(lay_out_image(two_lines, 0), 6), "");
}

// Each case damages a fresh image in one place. The check stops at the first broken rule, so the
// expected wording depends on the order of its tests: overwriting the final LF is reported by the
// test of the text's end, before the walk could meet a CR without its LF.
TEST(FuzzImageCheck, FindsEachBrokenRule) {
    // Image of "ab" CR LF CR LF: header 0-5, text 6-9, table 10-15.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        // A fragment of the expected message, looked up with find, so the rest of the wording may
        // change.
        const char* rule;
    };
    const Case cases[] = {
        {"a byte after the table", [](auto& i) { i.push_back(0); }, "size is not"},
        {"entry 0 elsewhere", [](auto& i) { put_word(i, 12, 0x0CF6); }, "entry 0 is not"},
        {"table_location off", [](auto& i) { put_word(i, 4, 0x0CFA); }, "table_location is not"},
        {"last entry off", [](auto& i) { put_word(i, 16, 0x0CFA); }, "the last entry"},
        {"middle entry off", [](auto& i) { put_word(i, 14, 0x0CF8); }, "just after its LF"},
        {"a lone CR", [](auto& i) { i[7] = 0x0D; }, "a CR not followed"},
        {"a lone LF", [](auto& i) { i[6] = 0x0A; }, "an LF that follows no CR"},
        {"no CR LF at the end", [](auto& i) { i[11] = 'x'; }, "does not end with CR LF"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = lay_out_image({{'a', 'b'}, {}}, image_base_location);
        c.damage(image);
        EXPECT_NE(check(image).find(c.rule), std::string::npos) << c.name << ": " << check(image);
    }
}

TEST(FuzzImageCheck, FindsTablesThatDoNotFitOrLeaveNoStackRoom) {
    // The line is sized so that the table ends exactly at 0x10000: 2 stands for its CR LF and 4
    // for the two table entries. That still passes the 16-bit limit, so only the stack room rule
    // can object.
    const Lines long_line = {std::vector<uint8_t>(0x10000 - image_base_location - image_header_length - 2 - 4, 'x')};
    const std::vector<uint8_t> full = lay_out_image(long_line, image_base_location);
    EXPECT_NE(check(full).find("room for the stack"), std::string::npos);
    // The text ends at 0xFFFD; the table's two entries would run to 0x10001.
    const Lines one = {{'x'}};
    const std::vector<uint8_t> past_end = lay_out_image(one, 0xFFF4);
    // With no stack room asked for, both limits are 0x10000, and the 16-bit one is tested first.
    EXPECT_NE(broken_image_rule(past_end.data(), past_end.size(), 0xFFFA, 0).find("16 bits"),
              std::string::npos);
    // Locations that wrap past 0xFFFF break the table's own sums.
    const std::vector<uint8_t> wrapped = lay_out_image(one, 0xFFF8);
    // Three bytes of text from 0xFFFE put the table at 0x10001, which no header word can hold, so
    // table_location cannot match the 32-bit sum.
    EXPECT_NE(broken_image_rule(wrapped.data(), wrapped.size(), 0xFFFE, 0), "");
}
