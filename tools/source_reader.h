// Turns an author's source file into the lines of a document text in code
// page 437: line ends found (LF or CR LF), UTF-8 converted when asked,
// tabs expanded to the cells the reader will see, control characters
// refused unless kept.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/diagnostics.h"

struct ReadOptions {
    bool utf8 = false;          // the source is UTF-8, not code page 437 bytes
    unsigned tab_size = 8;      // tab stops every tab_size cells; 0 keeps tabs
    bool keep_controls = false; // keep control characters as their bytes
    bool banner = false;        // the text is a banner, which --keep-controls does not reach
};

struct SourceLine {
    uint32_t number = 0;             // 1-based line number in the source
    std::vector<uint8_t> bytes;      // the line's content in code page 437
    std::vector<uint32_t> columns;   // source column (1-based) of each byte
};

// The lines of the source; problems go to the diagnostics. A last line
// without a line end is a line like the others.
std::vector<SourceLine> read_source(const std::vector<uint8_t>& source, const ReadOptions& options,
                                    Diagnostics& diagnostics);

// One source character: a code point (UTF-8) or a byte (code page 437).
struct SourceChar {
    char32_t value;
    bool valid;  // false: a byte that starts no valid UTF-8 sequence
};
// Decodes UTF-8 strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF); each invalid byte becomes one invalid character.
std::vector<SourceChar> decode_utf8(const std::vector<uint8_t>& bytes);
// "U+00E9 'é'", or just "U+0085" for a character that should not be printed.
std::string describe_character(char32_t character);
