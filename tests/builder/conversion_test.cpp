// From source bytes to the document text: UTF-8 to code page 437, the
// byte-order mark, line ends and tab expansion.
#include <gtest/gtest.h>

#include "build_helpers.h"
#include "console/cp437.h"

namespace {
// Each row pairs one character with the byte it must become. Bytes 0x0A and 0x0D have no row,
// because their glyphs ◙ and ♪ are errors and stand in the test for characters without a byte.
struct Mapping {
    const char* utf8;
    uint8_t byte;
};

// Written out by hand from the PC's character set, not from the builder's
// own table.
const Mapping mappings[] = {
    {"A", 0x41},      {"é", 0x82},  {"Ç", 0x80},  {"ü", 0x81},  {"ÿ", 0x98},  {"£", 0x9C},
    {"₧", 0x9E},      {"ƒ", 0x9F},  {"ñ", 0xA4},  {"¿", 0xA8},  {"⌐", 0xA9},  {"½", 0xAB},
    {"«", 0xAE},      {"░", 0xB0},  {"▒", 0xB1},  {"▓", 0xB2},  {"│", 0xB3},  {"╡", 0xB5},
    {"╗", 0xBB},      {"┐", 0xBF},  {"└", 0xC0},  {"─", 0xC4},  {"┼", 0xC5},  {"╔", 0xC9},
    {"═", 0xCD},      {"╬", 0xCE},  {"╫", 0xD7},  {"┘", 0xD9},  {"┌", 0xDA},  {"█", 0xDB},
    {"▄", 0xDC},      {"▌", 0xDD},  {"▐", 0xDE},  {"▀", 0xDF},  {"α", 0xE0},  {"ß", 0xE1},
    {"Γ", 0xE2},      {"π", 0xE3},  {"Σ", 0xE4},  {"µ", 0xE6},
    {"Ω", 0xEA},      {"∞", 0xEC},  {"∩", 0xEF},  {"≡", 0xF0},  {"±", 0xF1},  {"≥", 0xF2},
    {"⌠", 0xF4},      {"÷", 0xF6},  {"≈", 0xF7},  {"°", 0xF8},  {"∙", 0xF9},  {"·", 0xFA},
    {"√", 0xFB},      {"ⁿ", 0xFC},  {"²", 0xFD},  {"■", 0xFE},  {"\u00A0", 0xFF},
    {"☺", 0x01},      {"☻", 0x02},  {"♥", 0x03},  {"♦", 0x04},  {"♣", 0x05},  {"♠", 0x06},
    {"•", 0x07},      {"◘", 0x08},  {"○", 0x09},  {"♂", 0x0B},  {"♀", 0x0C},  {"♫", 0x0E},
    {"☼", 0x0F},      {"►", 0x10},  {"◄", 0x11},  {"↕", 0x12},  {"‼", 0x13},  {"¶", 0x14},
    {"§", 0x15},      {"▬", 0x16},  {"↨", 0x17},  {"↑", 0x18},  {"↓", 0x19},  {"→", 0x1A},
    {"←", 0x1B},      {"∟", 0x1C},  {"↔", 0x1D},  {"▲", 0x1E},  {"▼", 0x1F},  {"⌂", 0x7F},
};

TEST(Utf8Conversion, EveryCharacterCodePage437HasBecomesItsByte) {
    for (const Mapping& m : mappings) {
        // The x and y on either side show that the whole UTF-8 sequence is consumed and nothing
        // more: é is the two bytes C3 A9, so the text must come out as x, 0x82, y and a line end.
        BuildResult result = build_text(std::string("x") + m.utf8 + "y\n", utf8_options());
        ASSERT_TRUE(result.ok) << m.utf8;
        // The ○ row expects a plain 0x09 to stay in the text, although that byte is also the tab.
        EXPECT_EQ(text_of(result.image), std::string("x") + static_cast<char>(m.byte) + "y\r\n") << m.utf8;
        EXPECT_TRUE(result.diagnostics.empty()) << m.utf8;
    }
}

TEST(Utf8Conversion, GlyphOfEveryByteComesBackAsThatByte) {
    // No two bytes share a glyph, and every glyph is found again.
    for (int byte = 1; byte < 256; ++byte) {
        // The round trip proves both claims at once: if two bytes shared a glyph, the search could
        // return only one of them and the other would fail here. The range takes in 0x0A and 0x0D,
        // so the lookup itself must find them even though a build refuses their characters.
        EXPECT_EQ(cp437_byte_showing(cp437_to_unicode(static_cast<uint8_t>(byte))), byte) << byte;
    }
}

// Characters code page 437 has no glyph for, which the byte of a glyph that
// looks like them shows: the byte, and a warning naming both characters,
// since readers see, find and copy the other one (β shows as ß on every
// build: terminals, browsers, DOSBox and Wine).
TEST(Utf8Conversion, LookAlikesBecomeTheirBytesWithAWarningNamingBoth) {
    struct LookAlike {
        const char* utf8;
        uint8_t byte;
        // Holds the message without its position; the comparison below puts the file, line, column
        // and severity in front.
        const char* message;
    };
    const LookAlike cases[] = {
        {"β", 0xE1, "character U+03B2 'β' is shown as U+00DF 'ß' (code page 437 byte 0xE1), which only looks like it"},
        {"μ", 0xE6, "character U+03BC 'μ' is shown as U+00B5 'µ' (code page 437 byte 0xE6), which only looks like it"},
        {"\u2126", 0xEA,
         "character U+2126 '\u2126' is shown as U+03A9 '\u03A9' (code page 437 byte 0xEA), which only looks like it"},
        {"∑", 0xE4, "character U+2211 '∑' is shown as U+03A3 'Σ' (code page 437 byte 0xE4), which only looks like it"},
        {"∈", 0xEE, "character U+2208 '∈' is shown as U+03B5 'ε' (code page 437 byte 0xEE), which only looks like it"},
        {"ϕ", 0xED, "character U+03D5 'ϕ' is shown as U+03C6 'φ' (code page 437 byte 0xED), which only looks like it"},
    };
    for (const LookAlike& c : cases) {
        // The character stands third on the second line, so the expected position 2:3 checks that
        // both the line and the column are counted.
        BuildResult result = build_text(std::string("ok\nab") + c.utf8 + "cd\n", utf8_options());
        ASSERT_TRUE(result.ok) << c.utf8;
        EXPECT_EQ(text_of(result.image), std::string("ok\r\nab") + static_cast<char>(c.byte) + "cd\r\n") << c.utf8;
        // Comparing the whole list also demands that there is exactly one message, with nothing
        // reported for the plain first line.
        EXPECT_EQ(messages_of(result), std::vector<std::string>{std::string("doc.txt:2:3: warning: ") + c.message});
    }
    // These are all: no other character becomes a byte whose glyph it is
    // not (searched through every code point).
    std::vector<uint32_t> found;
    for (uint32_t c = 0x80; c <= 0x10FFFF; ++c) {
        // A negative result means that no byte shows the character. The type has to be wider than
        // a byte so that 0xFF stays distinct from that.
        int16_t byte = cp437_byte_showing(c);
        // Keeps only inexact matches: U+00E9 gives 0x82, whose glyph is U+00E9 again, so it is
        // skipped, while U+03B2 gives 0xE1, whose glyph is U+00DF, so it is collected.
        if (byte >= 0 && cp437_to_unicode(static_cast<uint8_t>(byte)) != c) found.push_back(c);
    }
    // The loop climbs through the code points, so this list must be in ascending order, unlike the
    // cases above. A new look-alike needs an entry in both places.
    EXPECT_EQ(found, (std::vector<uint32_t>{0x03B2, 0x03BC, 0x03D5, 0x2126, 0x2208, 0x2211}));
}

struct Unmapped {
    const char* utf8;
    // The complete message with its position, which is column 3 in each row because the test puts
    // "ab" in front.
    const char* message;
};

TEST(Utf8Conversion, CharactersWithoutAByteAreErrorsNamingThem) {
    // Two kinds of error are covered: characters with no byte at all, and the two whose byte would
    // read as a line end. U+0085 and U+200B, which have no visible shape, are named by number
    // only, without the quoted character.
    const Unmapped cases[] = {
        {"€", "doc.txt:1:3: error: character U+20AC '€' has no code page 437 byte"},
        {"—", "doc.txt:1:3: error: character U+2014 '—' has no code page 437 byte"},
        {"“", "doc.txt:1:3: error: character U+201C '“' has no code page 437 byte"},
        {"ő", "doc.txt:1:3: error: character U+0151 'ő' has no code page 437 byte"},
        {"😀", "doc.txt:1:3: error: character U+1F600 '😀' has no code page 437 byte"},
        {"\u0085", "doc.txt:1:3: error: character U+0085 has no code page 437 byte"},
        {"\u200B", "doc.txt:1:3: error: character U+200B has no code page 437 byte"},
        {"◙", "doc.txt:1:3: error: character U+25D9 '◙' is code page 437 byte 0x0A, which the viewer takes "
              "for a line end"},
        {"♪", "doc.txt:1:3: error: character U+266A '♪' is code page 437 byte 0x0D, which the viewer takes "
              "for a line end"},
    };
    for (const Unmapped& c : cases) {
        BuildResult result = build_text(std::string("ab") + c.utf8 + "cd\n", utf8_options());
        EXPECT_FALSE(result.ok) << c.utf8;
        // Unlike a look-alike, which only warns, one such character leaves the build without any
        // image.
        EXPECT_TRUE(result.image.empty());
        EXPECT_EQ(messages_of(result), std::vector<std::string>{c.message});
    }
}

TEST(Utf8Conversion, ByteOrderMarkIsDroppedOnlyAtTheStart) {
    BuildResult start = build_text("\xEF\xBB\xBF" "é\n", utf8_options());
    ASSERT_TRUE(start.ok);
    EXPECT_EQ(text_of(start.image), "\x82\r\n");
    // Columns count from the character after the mark.
    BuildResult later = build_text("\xEF\xBB\xBF€\nx\xEF\xBB\xBF\n", utf8_options());
    // Both errors are expected from a single build, so conversion has to carry on after the first
    // one. The second mark follows x, which makes it column 2 of its line, and there it is an
    // ordinary character without a byte.
    EXPECT_EQ(messages_of(later),
              (std::vector<std::string>{"doc.txt:1:1: error: character U+20AC '€' has no code page 437 byte",
                                        "doc.txt:2:2: error: character U+FEFF has no code page 437 byte"}));
    // The source is three bytes long, yet nothing is left once the mark is dropped, so it must
    // count as empty.
    BuildResult only_mark = build_text("\xEF\xBB\xBF", utf8_options());
    EXPECT_EQ(messages_of(only_mark),
              std::vector<std::string>{"doc.txt:1:1: error: the source is empty; a document holds at least one line"});
}

TEST(Utf8Conversion, ColumnsCountCharactersNotBytes) {
    // The tilde is the fifth character but the eleventh byte, since each of the three box
    // characters takes three bytes in UTF-8.
    BuildResult result = build_text("╔═╗ ~1 x\n", utf8_options());
    EXPECT_EQ(messages_of(result).at(0).substr(0, 24), "doc.txt:1:5: warning: '~");
}

TEST(CodePage437Source, BytesAreTakenAsTheyAre) {
    // These bytes are not valid UTF-8 (0x82 cannot start a sequence and 0xFF never occurs), so the
    // test would fail if the source were decoded without the utf8 option.
    std::string bytes = "\x82\xC9\xCD\xBB \xB0\xB1\xB2\xDB\xFF";
    BuildResult result = build_text(bytes + "\n");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(text_of(result.image), bytes + "\r\n");
    EXPECT_TRUE(result.diagnostics.empty());
}

struct LineEndCase {
    const char* source;
    const char* text;
    // One more than the number of lines in the text: "abc" is one line and gives 2, "\n\n" is two
    // lines and gives 3.
    uint16_t entry_count;
};

// A line end closes its line and does not open another, so "a\nb\n" has two lines, not three, and
// only a last line without an end has one added.
TEST(LineEnds, LfAndCrLfBecomeCrLfAndTheLastLineGetsOne) {
    const LineEndCase cases[] = {
        {"a\nb\n", "a\r\nb\r\n", 3},
        {"a\r\nb\r\n", "a\r\nb\r\n", 3},
        {"a\r\nb\nc", "a\r\nb\r\nc\r\n", 4},
        {"abc", "abc\r\n", 2},
        {"\n", "\r\n", 2},
        {"\r\n", "\r\n", 2},
        {"\n\n", "\r\n\r\n", 3},
        {"\nx\n\n", "\r\nx\r\n\r\n", 4},
    };
    for (const LineEndCase& c : cases) {
        // The sources are plain ASCII, so both settings must give the same text and count.
        for (bool utf8 : {false, true}) {
            BuildOptions options;
            options.utf8 = utf8;
            BuildResult result = build_text(c.source, options);
            ASSERT_TRUE(result.ok) << c.source;
            EXPECT_EQ(text_of(result.image), c.text) << c.source;
            EXPECT_EQ(word_of(result.image, 2), c.entry_count) << c.source;
        }
    }
}

struct TabCase {
    const char* source;
    // The distance between tab stops in cells. With 1 every tab becomes a single space; with 0 the
    // tab byte is left in the text.
    unsigned tabs;
    bool utf8;
    // The expected line without its end, which the comparison adds.
    const char* text;
};

// A tab fills up to the next multiple of the tab size and always takes at least one cell: after
// seven cells it is one space, after eight it is eight. Only visible cells count, so in "~1Fab"
// just the two letters do and six spaces follow, while "ab~1" shows three cells and gets five.
TEST(Tabs, ExpandToTheCellsTheReaderSees) {
    const TabCase cases[] = {
        {"\tx", 8, false, "        x"},
        {"a\tx", 8, false, "a       x"},
        {"abcdefg\tx", 8, false, "abcdefg x"},
        {"abcdefgh\tx", 8, false, "abcdefgh        x"},
        {"a\tb\tc", 8, false, "a       b       c"},
        {"\t\tx", 8, false, "                x"},
        {"ab\tc", 4, false, "ab  c"},
        {"abcd\tc", 4, false, "abcd    c"},
        {"ab\tc", 1, false, "ab c"},
        {"ab\tc", 0, false, "ab\tc"},
        // Markup takes no cells; an escaped tilde takes one.
        {"~1Fab\tx", 8, false, "~1Fab      x"},
        {"~#1ab\tx", 8, false, "~#1ab      x"},
        {"~~\tx", 8, false, "~~       x"},
        // A plain tilde is shown; a dropped tilde's digit is shown.
        {"~\tx", 8, false, "~       x"},
        {"~1\tx", 8, false, "~1       x"},
        {"ab~1\tx", 8, false, "ab~1     x"},
        // After '~#' the tab is the anchor's name and stays.
        {"~#\tx", 8, false, "~#\tx"},
        // One cell per converted character.
        {"é\tx", 8, true, "\x82       x"},
        {"╔══╗\t|", 8, true, "\xC9\xCD\xCD\xBB    |"},
    };
    for (const TabCase& c : cases) {
        BuildOptions options;
        options.tab_size = c.tabs;
        options.utf8 = c.utf8;
        BuildResult result = build_text(c.source, options);
        ASSERT_TRUE(result.ok) << c.source;
        // The tab size is part of the failure text because the source "ab\tc" appears with several
        // sizes.
        EXPECT_EQ(text_of(result.image), std::string(c.text) + "\r\n") << c.source << " tabs " << c.tabs;
    }
}

TEST(Tabs, MessagesNameTheSourceColumnNotTheExpandedOne) {
    // The tilde is the third source character; with tab stops every 8 cells it would land in
    // column 17 after expansion, so the position has to be taken from the source.
    BuildResult result = build_text("\t\t~1x\n");
    EXPECT_EQ(messages_of(result).at(0).substr(0, 21), "doc.txt:1:3: warning:");
}
}  // namespace
