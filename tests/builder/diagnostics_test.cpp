// Every error and warning the builder gives, with its exact place.
#include <gtest/gtest.h>

#include <map>

#include "build_helpers.h"

namespace {
// Checks what the builder reports about a document, row by row and message by message. A table of
// cases gives each source, its options and the full list of formatted messages; one loop builds
// every row and compares outcome, image and messages. The later tests build generated sources to
// pin the anchor figures, the size limit and the cap on errors. The banner tests skip the document
// build: they call make_banner with a Diagnostics of their own and read the bytes and errors it
// leaves there.
struct MessageCase {
    const char* name;
    // A std::string and not a C string, since one row holds a NUL byte: it passes the length 3 for
    // "a\0b", which would otherwise end after the 'a'.
    std::string source;
    BuildOptions options;
    bool ok;  // an image is made (warnings only)
    // The whole expected list in order, so an empty list says that the build must give no message
    // at all, not that messages are ignored.
    std::vector<std::string> messages;
};

// The flags go by position: with(false, true) keeps controls, with(false, false, true) turns
// warnings into errors. Options not named here keep the defaults of BuildOptions.
BuildOptions with(bool utf8, bool keep_controls = false, bool werror = false) {
    BuildOptions options;
    options.utf8 = utf8;
    options.keep_controls = keep_controls;
    options.warnings_are_errors = werror;
    return options;
}

// Holds neither place nor severity, so a row can put "warning: " or "error: " before it and "
// [--werror]" after it. The digit is part of the text: a source used with it must have '~1', not
// another digit.
const std::string dropped = "'~' and one hex digit '1' make no colour code: the tilde is dropped and the digit "
                            "shown; write '~~' for a tilde or two hex digits for a colour";
const std::string cut = "anchor marker '~#' cut by the line end: it has no name and marks nothing";

// Places are line:column from 1. A column is one byte without --utf8 and one character with it:
// after 78 dashes the third '═' is column 81, though it starts at byte 85. Markup counts in
// columns but not in cells, so '~3F', 80 letters and '~17' put the second code at column 84.
std::vector<MessageCase> message_cases() {
    // Literals such as "a\x01" "b\n" are split on purpose: a hex escape takes every hex digit that
    // follows, so "\x01b" would be the one character 0x1B. Keep the split when editing a row.
    return {
        {"empty source", "", with(false), false,
         {"doc.txt:1:1: error: the source is empty; a document holds at least one line"}},
        {"lone CR", "ab\rc\n", with(false), false,
         {"doc.txt:1:3: error: carriage return without a line feed; a line ends with LF or CR LF"}},
        {"lone CR at the end", "ok\nx\r", with(false), false,
         {"doc.txt:2:2: error: carriage return without a line feed; a line ends with LF or CR LF"}},
        {"CR CR LF", "a\r\r\nb\n", with(true), false,
         {"doc.txt:1:2: error: carriage return without a line feed; a line ends with LF or CR LF"}},
        {"control byte", "a\x01" "b\n", with(false), false,
         {"doc.txt:1:2: error: control character 0x01 in the text; pass --keep-controls to keep it (it "
          "shows as its code page 437 glyph)"}},
        {"delete byte", "\n\nab\x7f", with(false), false,
         {"doc.txt:3:3: error: control character 0x7F in the text; pass --keep-controls to keep it (it "
          "shows as its code page 437 glyph)"}},
        {"NUL byte", std::string("a\0b", 3), with(false), false,
         {"doc.txt:1:2: error: control character 0x00 in the text; pass --keep-controls to keep it (it "
          "shows as its code page 437 glyph)"}},
        {"raw control in UTF-8", "x\x1b[1m\n", with(true), false,
         {"doc.txt:1:2: error: control character 0x1B in the text; write its glyph U+2190 '←' to show "
          "that picture, or pass --keep-controls to keep the byte"}},
        {"controls kept", "a\x01\x1a\x7f" "b\n", with(false, true), true, {}},
        {"invalid UTF-8 byte", "ab\xff" "c\n", with(true), false,
         {"doc.txt:1:3: error: invalid UTF-8: byte 0xFF starts no valid sequence"
          "; the file may be in another encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are "
          "taken as code page 437"}},
        {"overlong UTF-8", "\xc0\x80", with(true), false,
         {"doc.txt:1:1: error: invalid UTF-8: byte 0xC0 starts no valid sequence"
          "; the file may be in another encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are "
          "taken as code page 437",
          "doc.txt:1:2: error: invalid UTF-8: byte 0x80 starts no valid sequence"}},
        {"UTF-8 cut at the end", "ok\n\xe2\x95", with(true), false,
         {"doc.txt:2:1: error: invalid UTF-8: byte 0xE2 starts no valid sequence"
          "; the file may be in another encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are "
          "taken as code page 437",
          "doc.txt:2:2: error: invalid UTF-8: byte 0x95 starts no valid sequence"}},
        {"encoded surrogate", "\xed\xa0\x80", with(true), false,
         {"doc.txt:1:1: error: invalid UTF-8: byte 0xED starts no valid sequence"
          "; the file may be in another encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are "
          "taken as code page 437",
          "doc.txt:1:2: error: invalid UTF-8: byte 0xA0 starts no valid sequence",
          "doc.txt:1:3: error: invalid UTF-8: byte 0x80 starts no valid sequence"}},
        {"UTF-8 read as code page 437", "ok\ncaf\xc3\xa9\n", with(false), true,
         {"doc.txt:2:4: warning: the source looks like UTF-8, but its bytes are taken as code page 437; "
          "pass --utf8 to convert it"}},
        {"dropped tilde", "see ~1 here\n", with(false), true, {"doc.txt:1:5: warning: " + dropped}},
        {"dropped tilde before the line end", "x\nsee ~1", with(false), true, {"doc.txt:2:5: warning: " + dropped}},
        {"dropped tilde made an error", "see ~1 here\n", with(false, false, true), false,
         {"doc.txt:1:5: error: " + dropped + " [--werror]"}},
        {"two hex digits are a colour code", "see ~1A here~07\n", with(false), true, {}},
        {"escaped tilde then digit", "see ~~1 here\n", with(false), true, {}},
        {"marker cut by the line end", "end ~#", with(false), true, {"doc.txt:1:5: warning: " + cut}},
        {"marker cut by a CR LF", "a\r\nend ~#\r\n", with(false), true, {"doc.txt:2:5: warning: " + cut}},
        {"anchor named by a letter", "~#x name\n", with(false), true,
         {"doc.txt:1:1: warning: anchor name 'x' is reached by no function key (F1-F9 seek '1'-'9', F10 '0')"}},
        {"anchor named by a space", "ab~# \n", with(false), true,
         {"doc.txt:1:3: warning: anchor name ' ' is reached by no function key (F1-F9 seek '1'-'9', F10 '0')"}},
        {"anchors named by digits", "~#1 a ~#0 b ~#9\n", with(false), true, {}},
        // F1 finds the marker at byte 2; the renderer takes its tilde for
        // the first marker's name and shows "#1".
        {"marker named by the tilde of the next", "~#~#1 text\n", with(false), true,
         {"doc.txt:1:3: warning: F1 finds anchor marker '~#1' here, but the viewer shows its '#1' as text: "
          "its tilde is the name of the marker before it"}},
        {"marker the search reads as an escaped tilde", "~#~~#2 text\n", with(false), true,
         {"doc.txt:1:1: warning: anchor name '~' is reached by no function key (F1-F9 seek '1'-'9', F10 '0')",
          "doc.txt:1:4: warning: anchor marker '~#2' is hidden by the viewer but found by no function key: their "
          "search reads its tilde as an escaped '~~' with the one before it"}},
        {"colour with equal foreground and background", "ok ~44hidden~07\n", with(false), true,
         {"doc.txt:1:4: warning: colour code ~44 has the same foreground and background: its text cannot be "
          "seen"}},
        {"blinking equal colours", "~c4x~07\n", with(false), true,
         {"doc.txt:1:1: warning: colour code ~c4 has the same foreground and background: its text cannot be "
          "seen"}},
        {"bright on its dark colour is seen", "~4Cx~88y~07\n", with(false), true, {}},
        {"line of 81 cells", std::string(81, 'a') + "\n", with(false), true,
         {"doc.txt:1:81: warning: line is 81 cells wide; the viewer shows 80, the rest only when scrolled "
          "sideways"}},
        {"line of 80 cells", std::string(80, 'a') + "\n", with(false), true, {}},
        {"markup takes no cells", "~1F" + std::string(40, 'a') + "~07~#1" + std::string(40, 'a') + "\n", with(false), true,
         {}},
        {"an escaped tilde takes one cell", std::string(79, 'a') + "~~~~\n", with(false), true,
         {"doc.txt:1:82: warning: line is 81 cells wide; the viewer shows 80, the rest only when scrolled "
          "sideways"}},
        {"wide line of UTF-8", std::string(78, '-') + "═══\n", with(true), true,
         {"doc.txt:1:81: warning: line is 81 cells wide; the viewer shows 80, the rest only when scrolled "
          "sideways"}},
        {"colour code after the 80th cell", "~3F" + std::string(80, 'b') + "~17\n", with(false), true,
         {"doc.txt:1:84: warning: colour code ~17 lies after the 80th shown cell: the viewer reads it only when "
          "the line is scrolled sideways, so the colour before it runs on"}},
        {"colour code before the 80th cell", "~3F" + std::string(79, 'b') + "~17 \n", with(false), true, {}},
        {"messages in source order", "a\x02\rb ~1\n~#\n", with(false), false,
         {"doc.txt:1:2: error: control character 0x02 in the text; pass --keep-controls to keep it (it "
          "shows as its code page 437 glyph)",
          "doc.txt:1:3: error: carriage return without a line feed; a line ends with LF or CR LF",
          "doc.txt:1:6: warning: " + dropped, "doc.txt:2:1: warning: " + cut}},
    };
}

// The checks in the loop are EXPECTs, so one failing row does not hide the rows after it; the
// row's name is printed to tell them apart.
TEST(Diagnostics, EachErrorAndWarningAtItsPlace) {
    for (const MessageCase& c : message_cases()) {
        BuildResult result = build_text(c.source, c.options);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // The image must be there exactly when the build succeeds: a refused source may not leave
        // part of an image, and a source with mere warnings must still give one.
        EXPECT_EQ(result.image.empty(), !c.ok) << c.name;
        EXPECT_EQ(messages_of(result), c.messages) << c.name;
    }
}

// The anchor figures count the markers where the F-keys find them, which
// is not always where the renderer hides them.
TEST(Diagnostics, AnchorFiguresCountWhatTheFunctionKeysFind) {
    struct FigureCase {
        const char* source;
        // Name byte of the marker to the number of markers with that name. Names that no function
        // key seeks, such as 'x' and '~', are counted too.
        std::map<uint8_t, uint32_t> anchors;
    };
    // In "~#~#1" the marker at byte 0 takes the tilde at byte 2 as its name, and the same tilde
    // also opens '~#1', so both count. In "~#~~#2" bytes 2 and 3 read as an escaped tilde, which
    // leaves '#2' as text. In "~~~#4" the first two tildes pair off and the third opens the
    // marker.
    const FigureCase cases[] = {
        {"~#1 a ~#0 b ~#1\n", {{'0', 1}, {'1', 2}}},
        {"~#~#1 text\n", {{'1', 1}, {'~', 1}}},
        {"x~#~#1~#2\n", {{'1', 1}, {'2', 1}, {'~', 1}}},
        {"~#~~#2 text\n", {{'~', 1}}},
        {"~~#3 ~~~#4\n", {{'4', 1}}},
        {"~1~#5 ~#x\n", {{'5', 1}, {'x', 1}}},
        {"cut ~#\n", {}},
    };
    for (const FigureCase& c : cases) {
        BuildResult result = build_text(c.source);
        // Fatal, unlike the comparison below it: figures of a failed build would say nothing about
        // the anchors.
        ASSERT_TRUE(result.ok) << c.source;
        EXPECT_EQ(result.stats.anchors, c.anchors) << c.source;
    }
}

// Looks only at the bare text of a diagnostic, without the place and severity that messages_of
// compares. A search from the end that may start no later than position 0 can match only there,
// which makes rfind a test for a prefix.
bool has_message(const BuildResult& result, const std::string& start) {
    for (const Diagnostic& d : result.diagnostics) {
        if (d.text.rfind(start, 0) == 0) return true;
    }
    return false;
}

TEST(Diagnostics, TooLargeDocumentSaysByHowMuchAndWhereItStopsFitting) {
    // 1,000 lines of 60 bytes: text at 0x0CF5 (3,317), 62,000 bytes of text
    // and 1,001 entries end at 67,319, 3,831 past 0xF800 (63,488). With
    // 941 lines the table would end at 63,543: line 941 is the first that
    // does not fit (940 lines end at 63,479).
    std::string source;
    // Each source line is 61 bytes with its LF, but the image stores CR LF, so it takes 62 bytes
    // of text there plus a table entry of 2.
    for (int i = 0; i < 1000; ++i) source += std::string(60, 'x') + "\n";
    BuildResult result = build_text(source);
    EXPECT_FALSE(result.ok);
    // Comparing the full list also shows that the excess is reported once, at the first line that
    // does not fit, and not again for the 59 lines after it.
    EXPECT_EQ(messages_of(result),
              std::vector<std::string>{
                  "doc.txt:941:1: error: the document is 3831 bytes too large: text and line table must end by "
                  "0xF800, leaving 0x0800 bytes of the 64 KB segment to the stack; from this line on it does not "
                  "fit"});
}

TEST(Diagnostics, DocumentEndingExactlyAtTheLimitFits) {
    // One line of L bytes ends its table at 3,317 + L + 2 + 4.
    BuildOptions quiet;
    // 3,317 + 60,165 + 2 + 4 = 63,488, which is 0xF800 exactly. The 4 bytes are two table entries,
    // one for the line and one for the end of the text.
    std::string fits(60165, 'a');
    BuildResult at_limit = build_text(fits + "\n", quiet);
    EXPECT_TRUE(at_limit.ok);
    EXPECT_EQ(at_limit.stats.room_left, 0);
    // One more letter moves the end of the table to 63,489. Together with the case above, this
    // pins the limit as inclusive.
    BuildResult one_over = build_text(fits + "a\n", quiet);
    EXPECT_FALSE(one_over.ok);
    EXPECT_TRUE(has_message(one_over, "the document is 1 bytes too large:"));
}

TEST(Diagnostics, ADosBaseLeavesLessRoom) {
    std::string fits(60165, 'a');
    BuildOptions dos;
    // One byte above the default base 0x0CEF, so the text that just fitted in the test before now
    // ends one byte past the limit. The excess must be worked out from the base in the options.
    dos.base = 0x0CF0;
    BuildResult result = build_text(fits + "\n", dos);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(has_message(result, "the document is 1 bytes too large:"));
}

TEST(Diagnostics, ManyErrorsStopAfterTheLimit) {
    BuildResult result = build_text(std::string(200, '\r'));
    std::vector<std::string> messages = messages_of(result);
    // The limit counts the errors kept; the closing "too many errors" message comes on top of it.
    // The check is fatal because back() needs a list that is not empty.
    ASSERT_EQ(messages.size(), Diagnostics::error_limit + 1);
    EXPECT_EQ(messages.back(), "doc.txt:1:50: error: too many errors; stopping here");
}

TEST(Banner, TextPaddedWithSpacesBetweenTwoNuls) {
    Diagnostics diagnostics;
    std::vector<uint8_t> banner = make_banner("Guide", false, diagnostics);
    // The banner has a fixed length of 80 bytes: a NUL at each end and 78 between them. "Guide"
    // takes bytes 1 to 5 and bytes 6 to 78 stay spaces.
    std::vector<uint8_t> expected(80, ' ');
    expected[0] = 0;
    expected[79] = 0;
    for (int i = 0; i < 5; ++i) expected[1 + static_cast<size_t>(i)] = static_cast<uint8_t>("Guide"[i]);
    EXPECT_EQ(banner, expected);
    EXPECT_FALSE(diagnostics.has_errors());
}

TEST(Banner, SeventyEightBytesFitAndSeventyNineDoNot) {
    Diagnostics fits;
    std::vector<uint8_t> full = make_banner(std::string(78, 'b'), false, fits);
    EXPECT_FALSE(fits.has_errors());
    // With 78 letters the last one lands on byte 78, right before the closing NUL, so no padding
    // is left.
    EXPECT_EQ(full[78], 'b');
    EXPECT_EQ(full[79], 0);
    Diagnostics too_long;
    // The returned bytes are dropped, as only the error matters here. Its column, 79, is that of
    // the first byte with no room.
    make_banner(std::string(79, 'b'), false, too_long);
    ASSERT_EQ(too_long.sorted().size(), 1u);
    EXPECT_EQ(format_diagnostic("--banner", too_long.sorted()[0]),
              "--banner:1:79: error: the banner is 79 bytes; it holds at most 78");
}

TEST(Banner, Utf8BannerIsConverted) {
    Diagnostics diagnostics;
    std::vector<uint8_t> banner = make_banner("═ Café ═", true, diagnostics);
    EXPECT_FALSE(diagnostics.has_errors());
    // The 13 UTF-8 bytes of the argument become 8 code page 437 bytes, at 1 to 8 behind the
    // leading NUL. Length therefore has to be judged after the conversion, not on the bytes given.
    EXPECT_EQ(std::string(banner.begin() + 1, banner.begin() + 9), "\xCD Caf\x82 \xCD");
    Diagnostics unmapped;
    make_banner("5 €", true, unmapped);
    ASSERT_EQ(unmapped.sorted().size(), 1u);
    // The euro sign is the third character, hence column 3. The name before the first colon is
    // whatever the caller passes, here just "b".
    EXPECT_EQ(format_diagnostic("b", unmapped.sorted()[0]), "b:1:3: error: character U+20AC '€' has no code page 437 byte");
    Diagnostics two_lines;
    // The banner is a single row, so a line feed inside it is refused; the test leaves the wording
    // open.
    make_banner("one\ntwo", false, two_lines);
    EXPECT_TRUE(two_lines.has_errors());
}
}  // namespace
