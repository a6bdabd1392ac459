/*
 * Decodes a source into characters, then feeds them one at a time to a LineBuilder, which turns
 * them into code page 437 bytes and records for each byte the source column it came from. The
 * read_source loop handles line ends and counts columns; the builder handles tabs, controls and
 * conversion, and passes each byte to a MarkupScanner, whose cell count places the tab stops. Bad
 * characters are reported and dropped, and reading goes on, so one run can list several problems,
 * until the diagnostics are full.
 */
#include "tools/source_reader.h"

#include <cstdio>
#include <optional>
#include <string>

#include "console/cp437.h"
#include "tools/markup_scanner.h"

namespace {
constexpr char32_t tab = 0x09;
constexpr char32_t lf = 0x0A;
constexpr char32_t cr = 0x0D;
constexpr char32_t byte_order_mark = 0xFEFF;

std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Called only for code points that pass printable, so no surrogate and nothing above U+10FFFF gets
// here, and four bytes are enough.
std::string to_utf8(char32_t c) {
    uint8_t bytes[4];
    const int length = utf8_encode(static_cast<uint32_t>(c), bytes);
    return std::string(bytes, bytes + length);
}

// Bytes 0x80 to 0x9F are not controls here: in a code page 437 source they are ordinary glyphs.
bool is_control(char32_t c) {
    return (c < 0x20 && c != tab && c != lf && c != cr) || c == 0x7F;
}

bool printable(char32_t c) {
    // Below 0xA0 only printable ASCII passes, which also shuts out the controls U+0080 to U+009F
    // that could upset a terminal showing the message.
    if (c < 0xA0) return c >= 0x20 && c < 0x7F;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c >= 0x200B && c <= 0x200F) return false;  // invisible format characters
    if (c >= 0x2028 && c <= 0x202E) return false;
    if (c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) return false;
    return c <= 0x10FFFF;
}

// Decodes the sequence at bytes[at]; false when it is not valid UTF-8.
bool decode_one(const std::vector<uint8_t>& bytes, size_t at, char32_t& value, int& length) {
    const Utf8Decoding character = utf8_decode(bytes.data() + at, bytes.size() - at);
    value = character.code_point;
    length = character.length;
    return character.result == Utf8Decoding::valid;
}

// Builds the lines one character at a time.
class LineBuilder {
public:
    // Both references are kept, so the options and the diagnostics must outlive the builder.
    LineBuilder(const ReadOptions& options, Diagnostics& diagnostics)
        : options_(options), diagnostics_(diagnostics) {
        start_line();
    }

    void character(char32_t c, bool valid, uint32_t column) {
        column_ = column;
        // Validity is tested first because an invalid character's value is a raw byte, not a code
        // point, and must not be converted.
        if (!valid) {
            invalid_utf8(c, column);
        } else if (c == tab) {
            put_tab();
        } else if (is_control(c)) {
            put_control(c);
        } else {
            put_character(c);
        }
    }

    void lone_cr(uint32_t column) {
        diagnostics_.error(line_.number, column,
                           "carriage return without a line feed; a line ends with LF or CR LF");
    }

    void end_line() {
        // The scanner is told before the line is moved away, and the line is stored before
        // start_line, which takes the next number from the count of stored lines: with two stored,
        // the next is 3.
        scanner_.end_line(events_);
        events_.clear();
        lines_.push_back(std::move(line_));
        start_line();
    }

    std::vector<SourceLine> finish() { return std::move(lines_); }

private:
    void start_line() {
        uint32_t number = static_cast<uint32_t>(lines_.size()) + 1;
        line_ = SourceLine{};
        line_.number = number;
        // A fresh scanner for each line, so no markup state or cell count carries over from the
        // line before.
        scanner_ = MarkupScanner{};
    }

    // The first invalid byte says why the text may not be UTF-8 at all.
    void invalid_utf8(char32_t byte, uint32_t column) {
        std::string text = "invalid UTF-8: byte " + hex_byte(static_cast<unsigned>(byte)) + " starts no valid sequence";
        // The hint about encodings is given once per builder; a Latin-1 file would otherwise
        // repeat it for each accented letter.
        if (!told_encoding_) {
            text += std::string("; ") + (options_.banner ? "the banner" : "the file") +
                    " may be in another encoding (Latin-1 or Windows-1252, say): without --utf8 its bytes are "
                    "taken as code page 437";
            told_encoding_ = true;
        }
        diagnostics_.error(line_.number, column, text);
    }

    void put(uint8_t byte) {
        // bytes and columns grow together and must stay the same length. The spaces of one tab all
        // get the tab's own column. The scanner is given the index of the byte just added.
        line_.bytes.push_back(byte);
        line_.columns.push_back(column_);
        scanner_.feed(byte, line_.bytes.size() - 1, events_);
        events_.clear();
    }

    void put_tab() {
        // Where the scanner expects an anchor name, the tab itself may be that name, so it stays
        // one byte. The test for 0 also guards the remainder below from a division by zero.
        if (options_.tab_size == 0 || scanner_.expects_anchor_name()) {
            put(static_cast<uint8_t>(tab));
            return;
        }
        scanner_.settle(events_);
        events_.clear();
        // From 1 to tab_size spaces, never none: with stops every 8, 10 cells give 8 - 2 = 6
        // spaces, and 16 cells give 8. The number is fixed before the loop because each put feeds
        // the scanner.
        size_t spaces = options_.tab_size - scanner_.cells() % options_.tab_size;
        for (size_t i = 0; i < spaces; ++i) put(' ');
    }

    void put_control(char32_t c) {
        if (options_.keep_controls) {
            put(static_cast<uint8_t>(c));
            return;
        }
        if (options_.banner) {
            diagnostics_.error(line_.number, column_, banner_control_message(c));
            return;
        }
        std::string text = "control character " + hex_byte(static_cast<unsigned>(c)) + " in the text";
        // The glyph is offered only with UTF-8 input, where it arrives as a code point that
        // is_control lets through and put_character converts to the byte.
        if (options_.utf8 && c != 0) {
            text += "; write its glyph " + describe_character(cp437_to_unicode(static_cast<uint8_t>(c))) +
                    " to show that picture, or pass --keep-controls to keep the byte";
        } else {
            text += "; pass --keep-controls to keep it (it shows as its code page 437 glyph)";
        }
        diagnostics_.error(line_.number, column_, text);
    }

    // A banner holds no control byte; its glyph, written as the character,
    // gives the same picture.
    std::string banner_control_message(char32_t c) const {
        std::string text = "control character " + hex_byte(static_cast<unsigned>(c)) + " in the banner";
        if (c == 0) return text + "; a banner holds none: remove it";
        std::string glyph = describe_character(cp437_to_unicode(static_cast<uint8_t>(c)));
        if (options_.utf8) return text + "; a banner holds none: write its glyph " + glyph + " to show that picture";
        return text + "; a banner holds none: remove it, or pass --utf8 and write its glyph " + glyph;
    }

    void put_character(char32_t c) {
        if (!options_.utf8) {
            // Without UTF-8 the character is itself a byte, at most 0xFF, so the cast loses
            // nothing.
            put(static_cast<uint8_t>(c));
            return;
        }
        const int16_t shown_by = cp437_byte_showing(static_cast<uint32_t>(c));
        const std::optional<uint8_t> byte =
            shown_by < 0 ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(shown_by));
        if (!byte) {
            diagnostics_.error(line_.number, column_,
                               "character " + describe_character(c) + " has no code page 437 byte");
        } else if (*byte == lf || *byte == cr) {
            // Two glyphs fall here, U+25D9 (byte 0x0A) and U+266A (byte 0x0D). Stored, such a byte
            // would split the line in the viewer, so it is refused.
            diagnostics_.error(line_.number, column_,
                               "character " + describe_character(c) + " is code page 437 byte " +
                                   hex_byte(*byte) + ", which the viewer takes for a line end");
        } else {
            // Converting the byte back reveals a look-alike: beta, U+03B2, gives 0xE1, which
            // converts back to U+00DF. This is only a warning, and the byte is still stored.
            if (cp437_to_unicode(*byte) != c) warn_look_alike(c, *byte);
            put(*byte);
        }
    }

    // A character code page 437 has no glyph of its own for, shown by the
    // glyph of a byte that looks like it (beta as the sharp s): the reader
    // sees, searches and copies the other character.
    void warn_look_alike(char32_t c, uint8_t byte) {
        diagnostics_.warning(line_.number, column_,
                             "character " + describe_character(c) + " is shown as " +
                                 describe_character(cp437_to_unicode(byte)) + " (code page 437 byte " +
                                 hex_byte(byte) + "), which only looks like it");
    }

    const ReadOptions& options_;
    Diagnostics& diagnostics_;
    std::vector<SourceLine> lines_;
    SourceLine line_;
    MarkupScanner scanner_;
    // A buffer the scanner needs, emptied after each call; the builder uses none of the events.
    std::vector<MarkupEvent> events_;
    // The column of the character in hand, set by character() before anything is stored or
    // reported.
    uint32_t column_ = 1;
    bool told_encoding_ = false;
};

// In a code page 437 source, the first valid multi-byte UTF-8 sequence,
// when the whole source is valid UTF-8: such a source was most likely
// meant for --utf8.
bool looks_like_utf8(const std::vector<uint8_t>& source, size_t& first_at) {
    bool found = false;
    for (size_t at = 0; at < source.size();) {
        char32_t value = 0;
        int length = 0;
        // A single invalid sequence anywhere settles the answer, so the scan runs to the end even
        // after a find. Plain ASCII gives false. first_at means something only when the result is
        // true.
        if (!decode_one(source, at, value, length)) return false;
        if (length > 1 && !found) {
            found = true;
            first_at = at;
        }
        at += static_cast<size_t>(length);
    }
    return found;
}

std::vector<SourceChar> source_characters(const std::vector<uint8_t>& source, bool utf8) {
    if (utf8) return decode_utf8(source);
    std::vector<SourceChar> out;
    out.reserve(source.size());
    // Each byte becomes a valid character of the same value, so read_source can treat both
    // encodings alike.
    for (uint8_t byte : source) out.push_back({byte, true});
    return out;
}

void warn_if_utf8(const std::vector<uint8_t>& source, const char* what, Diagnostics& diagnostics) {
    size_t first_at = 0;
    if (!looks_like_utf8(source, first_at)) return;
    uint32_t line = 1;
    uint32_t column = 1;
    // Counting bytes gives the right column, because everything before first_at is single-byte:
    // for 61 C3 A9, first_at is 1 and the column 2.
    for (size_t i = 0; i < first_at; ++i) {
        if (source[i] == lf) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    diagnostics.warning(line, column,
                        std::string(what) + " looks like UTF-8, but its bytes are taken as code page 437; "
                        "pass --utf8 to convert it");
}
}  // namespace

std::vector<SourceChar> decode_utf8(const std::vector<uint8_t>& bytes) {
    std::vector<SourceChar> out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        char32_t value = 0;
        int length = 0;
        if (decode_one(bytes, at, value, length)) {
            out.push_back({value, true});
            at += static_cast<size_t>(length);
        } else {
            // Only one byte is skipped, so decoding picks up again at the next: C3 41 gives an
            // invalid C3, then a valid 'A'.
            out.push_back({bytes[at], false});
            ++at;
        }
    }
    return out;
}

std::string describe_character(char32_t character) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    std::string out = code;
    if (printable(character)) out += " '" + to_utf8(character) + "'";
    return out;
}

std::vector<SourceLine> read_source(const std::vector<uint8_t>& source, const ReadOptions& options,
                                    Diagnostics& diagnostics) {
    if (!options.utf8) warn_if_utf8(source, options.banner ? "the banner" : "the source", diagnostics);
    std::vector<SourceChar> chars = source_characters(source, options.utf8);
    size_t first = 0;
    // A leading byte order mark is dropped and takes no column; the character after it is column
    // 1. A later one is treated like any other character.
    if (options.utf8 && !chars.empty() && chars[0].valid && chars[0].value == byte_order_mark) {
        first = 1;
    }
    LineBuilder builder(options, diagnostics);
    uint32_t column = 1;
    bool pending = false;  // the line holds characters not yet ended
    // Once the diagnostics are full the rest is not read, so the lines returned may be incomplete.
    for (size_t i = first; i < chars.size() && !diagnostics.full(); ++i) {
        const SourceChar& c = chars[i];
        if (c.valid && c.value == lf) {
            builder.end_line();
            column = 1;
            pending = false;
            continue;
        }
        if (c.valid && c.value == cr) {
            // A CR before LF is dropped silently, and the LF then ends the line. A lone CR is
            // reported and dropped without ending the line. Either way it takes a column.
            bool before_lf = i + 1 < chars.size() && chars[i + 1].valid && chars[i + 1].value == lf;
            if (!before_lf) builder.lone_cr(column);
            ++column;
            pending = true;
            continue;
        }
        builder.character(c.value, c.valid, column);
        ++column;
        pending = true;
    }
    // "a" LF "b" gives two lines, "a" LF gives one, and an empty source gives none.
    if (pending) builder.end_line();
    return builder.finish();
}
