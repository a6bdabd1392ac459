// The builder's code page 437 table (text to bytes) and the terminal's
// (bytes to what the terminal shows) were written apart; a byte the builder
// writes for a character must show as that very character.
#include <gtest/gtest.h>

#include "console/terminal/cp437.h"
#include "tools/cp437.h"

namespace {
TEST(CodePage437Tables, BuilderAndTerminalAgreeOnEveryByte) {
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<uint8_t>(byte);
        EXPECT_EQ(static_cast<uint32_t>(cp437_glyph(b)), cp437_to_unicode(b)) << "byte " << byte;
        if (byte != 0) {
            EXPECT_EQ(unicode_to_cp437(cp437_glyph(b)), byte) << "byte " << byte;
        }
    }
}
}  // namespace
