/*
 * Checks the conversions between code page 437 bytes, Unicode code points and UTF-8. The byte
 * table is compared with a written-out glyph list for the low codes and with iconv for the upper
 * half, then run backwards to show that no byte is lost. The UTF-8 encoder and decoder are tested
 * on their own, by cases and by a round trip. The last test covers the more lenient search for a
 * byte that can show a character.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace {

std::string utf8_of(uint8_t byte) {
    uint8_t out[4];
    int n = utf8_encode(cp437_to_unicode(byte), out);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

TEST(Cp437, ControlBytesShowAsThePcGlyphs) {
    // In byte order from 0x01 to 0x1F, so position matters: the thirteenth glyph, ♪, is byte 0x0D.
    const std::string low = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    std::string ours;
    for (int b = 0x01; b <= 0x1F; ++b) ours += utf8_of(static_cast<uint8_t>(b));
    EXPECT_EQ(ours, low);
    EXPECT_EQ(utf8_of(0x7F), "⌂");
    EXPECT_EQ(cp437_to_unicode(0x00), 0u);
    for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(b)), b);
}

// The upper half against the system's own code page 437 converter.
TEST(Cp437, UpperHalfAgreesWithIconv) {
    iconv_t converter = iconv_open("UTF-8", "CP437");
    // iconv_open reports failure as -1, so a system without a CP437 converter fails the test here.
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        // iconv moves both pointers and lowers both counts, so they are set up afresh for each
        // byte.
        char* in_at = in;
        char* out_at = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
        // The bytes written are the buffer size less what is left: for 0x80 (Ç) 6 of 8 remain, so
        // 2 are compared.
        EXPECT_EQ(utf8_of(static_cast<uint8_t>(b)), std::string(out, sizeof out - out_left))
            << "byte " << std::hex << b;
    }
    iconv_close(converter);
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b);
    }
    EXPECT_EQ(unicode_to_cp437(0x20AC), -1);  // euro sign
    EXPECT_EQ(unicode_to_cp437(0x0D), -1);    // CR is the glyph ♪'s byte only as ♪
    EXPECT_EQ(unicode_to_cp437(0x266A), 0x0D);
}

TEST(Cp437, Utf8EncodingOfEachLength) {
    uint8_t out[4];
    EXPECT_EQ(utf8_encode(0x41, out), 1);
    EXPECT_EQ(utf8_encode(0xE9, out), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "é");
    EXPECT_EQ(utf8_encode(0x2593, out), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "▓");
    EXPECT_EQ(utf8_encode(0x1F600, out), 4);
    // Length 0 is the refusal, here for a surrogate and for a value above 0x10FFFF.
    EXPECT_EQ(utf8_encode(0xD800, out), 0);
    EXPECT_EQ(utf8_encode(0x110000, out), 0);
}

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<uint8_t> bytes;
    Utf8Decoding::Result result;
    // Bytes consumed, also on failure. E2 96 'x' gives 2: the first two could begin a character,
    // while 'x' is left to be read as the next one. ED A0 80 gives 1, as A0 cannot follow ED.
    uint8_t length;
    uint32_t code_point;  // when valid
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

// Some cases carry bytes after the first character, which shows that decoding stops there.
TEST_P(Utf8Decode, ReadsOneCharacterOrSaysWhyNot) {
    const DecodeCase& c = GetParam();
    const Utf8Decoding got = utf8_decode(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.length, c.length);
    if (c.result == Utf8Decoding::valid) {
        EXPECT_EQ(got.code_point, c.code_point);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(
        DecodeCase{"ascii", {'A', 0xC3}, Utf8Decoding::valid, 1, 'A'},
        DecodeCase{"two_bytes", {0xC3, 0xA9, 'x'}, Utf8Decoding::valid, 2, 0xE9},
        DecodeCase{"three_bytes", {0xE2, 0x96, 0x93}, Utf8Decoding::valid, 3, 0x2593},
        DecodeCase{"four_bytes", {0xF0, 0x9F, 0x98, 0x80}, Utf8Decoding::valid, 4, 0x1F600},
        DecodeCase{"highest", {0xF4, 0x8F, 0xBF, 0xBF}, Utf8Decoding::valid, 4, 0x10FFFF},
        DecodeCase{"lone_continuation", {0x80}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"overlong_two", {0xC0, 0xAF}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"overlong_three", {0xE0, 0x80, 0xAF}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"overlong_four", {0xF0, 0x8F, 0xBF, 0xBF}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"surrogate", {0xED, 0xA0, 0x80}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"above_10ffff", {0xF4, 0x90, 0x80, 0x80}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"no_such_lead", {0xF5, 0x80}, Utf8Decoding::invalid, 1, 0},
        DecodeCase{"broken_third_byte", {0xE2, 0x96, 'x'}, Utf8Decoding::invalid, 2, 0},
        DecodeCase{"cut_after_lead", {0xE2}, Utf8Decoding::cut_short, 1, 0},
        DecodeCase{"cut_after_two", {0xF0, 0x9F, 0x98}, Utf8Decoding::cut_short, 3, 0}),
    [](const testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

TEST(Utf8Decode, EveryEncodedCodePointDecodesBack) {
    // The values on either side of each change in encoded length, such as 0x7F (one byte) and 0x80
    // (two), and of the surrogate gap between 0xD7FF and 0xE000.
    for (uint32_t c : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        uint8_t out[4];
        const int n = utf8_encode(c, out);
        const Utf8Decoding got = utf8_decode(out, static_cast<size_t>(n));
        EXPECT_EQ(got.result, Utf8Decoding::valid) << std::hex << c;
        EXPECT_EQ(got.length, n) << std::hex << c;
        EXPECT_EQ(got.code_point, c) << std::hex << c;
    }
}

TEST(Cp437, WrittenCharactersFindTheByteThatShowsThem) {
    // Unlike unicode_to_cp437, which gives -1 for 0x0D, this search accepts control codes as well
    // as their glyphs.
    EXPECT_EQ(cp437_byte_showing(0x0D), 0x0D);    // a control is its own byte
    EXPECT_EQ(cp437_byte_showing(0x266A), 0x0D);  // and so is its glyph
    EXPECT_EQ(cp437_byte_showing(0x03B2), 0xE1);  // beta shown by the sharp s
    EXPECT_EQ(cp437_byte_showing(0x00DF), 0xE1);
    EXPECT_EQ(cp437_byte_showing(0x20AC), -1);    // no euro sign
}

}  // namespace
