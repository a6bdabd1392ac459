#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string utf8_of(uint8_t byte) {
    uint8_t out[4];
    int n = utf8_encode(cp437_to_unicode(byte), out);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

TEST(Cp437, ControlBytesShowAsThePcGlyphs) {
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
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* in_at = in;
        char* out_at = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
        EXPECT_EQ(utf8_of(static_cast<uint8_t>(b)), std::string(out, sizeof out - out_left))
            << "byte " << std::hex << b;
    }
    iconv_close(converter);
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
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
    EXPECT_EQ(utf8_encode(0xD800, out), 0);
    EXPECT_EQ(utf8_encode(0x110000, out), 0);
}

}  // namespace
