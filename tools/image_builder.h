// The image builder: an author's source in, a document image (or the
// messages that say why there is none) out. Called by pagina-build, by the
// tests and by the fuzz targets; it never throws on any input.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/image_layout.h"
#include "tools/diagnostics.h"

struct BuildOptions {
    bool utf8 = false;               // the source is UTF-8, converted to code page 437
    unsigned tab_size = 8;           // tab stops every tab_size cells; 0 keeps tabs
    bool keep_controls = false;      // keep control characters instead of refusing them
    bool warnings_are_errors = false;
    uint32_t base = image_base_location;  // location of the image's first byte
};

struct DocumentStats {
    uint32_t text_bytes = 0;
    uint32_t lines = 0;
    uint32_t longest_line = 0;         // bytes of content, markup included
    uint32_t longest_line_number = 0;  // 1-based; the first of that length
    uint32_t widest_line = 0;          // shown cells
    uint32_t widest_line_number = 0;
    std::map<uint8_t, uint32_t> anchors;       // name byte -> markers of that name
    std::map<uint8_t, uint32_t> colour_codes;  // attribute -> codes setting it
    uint32_t image_size = 0;
    int64_t room_left = 0;  // bytes left between the table's end and the stack room
};

struct BuildResult {
    bool ok = false;                      // the image was made and meets every rule
    std::vector<uint8_t> image;           // empty unless ok
    std::vector<Diagnostic> diagnostics;  // ordered by line and column
    size_t unshown_warnings = 0;          // counted past the warning limit, not listed
    DocumentStats stats;
};

BuildResult build_image(const std::vector<uint8_t>& source, const BuildOptions& options);

// The banner (document/image_format.h): NUL, the text padded with spaces
// to banner_text_length bytes, NUL.
// With utf8 the text is converted to code page 437 first. Problems (too
// long, a line end, a control byte, a character without a byte) go to the
// diagnostics, with columns counted in the text; so does a warning when
// the text without utf8 looks like UTF-8.
std::vector<uint8_t> make_banner(const std::string& text, bool utf8, Diagnostics& diagnostics);
