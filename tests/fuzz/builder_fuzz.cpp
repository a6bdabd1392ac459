// The image builder on arbitrary source bytes, in both input modes.
//
// Input: byte 0 chooses the options (bit 0 UTF-8, bits 1-2 the tab size 0,
// 1, 4 or 8, bit 3 keep control characters, bit 4 warnings are errors,
// bits 5-7 the base location); the rest is the source.
//
// Every build must end in exactly one of two ways: an image, which meets
// every image rule by a check of this target's own (not the builder's), or
// no image and at least one error. Beyond the rules, the image must be the
// source's text: as many lines as the source has line ends, and, read raw
// with control characters kept and tabs left alone, every line's bytes the
// source line's bytes. The banner made from the source's first bytes is
// always 80 bytes with a NUL at each end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/image_layout.h"
#include "fuzz_check.h"
#include "fuzz_image.h"
#include "tools/diagnostics.h"
#include "tools/image_builder.h"

namespace {
constexpr uint32_t bases[] = {image_base_location, 0x0100, 0x0000, 0x4000,
                              0xE000, 0xF7F0, 0xFFFF, 0x12345};
constexpr unsigned tab_sizes[] = {0, 1, 4, 8};

// The source's lines as the raw, keep-everything reading must give them:
// split at LF, a CR just before the LF dropped, a last line without a line
// end kept; nothing when a CR stands anywhere else.
bool raw_lines(const std::vector<uint8_t>& source, Lines& lines) {
    lines.clear();
    std::vector<uint8_t> line;
    for (size_t i = 0; i < source.size(); ++i) {
        const uint8_t byte = source[i];
        if (byte == 0x0A) {
            lines.push_back(line);
            line.clear();
        } else if (byte == 0x0D) {
            if (i + 1 >= source.size() || source[i + 1] != 0x0A) return false;
        } else {
            line.push_back(byte);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return true;
}

// Lines in a source: one per LF, and a last one without a line end. A
// UTF-8 byte order mark at the start is no text.
size_t lines_in(const std::vector<uint8_t>& source, bool utf8) {
    size_t first = 0;
    if (utf8 && source.size() >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF) first = 3;
    size_t count = 0;
    for (size_t i = first; i < source.size(); ++i) count += source[i] == 0x0A;
    return count + (source.size() > first && source.back() != 0x0A ? 1 : 0);
}

void check_diagnostics(const BuildResult& result, const BuildOptions& options) {
    size_t errors = 0;
    for (size_t i = 0; i < result.diagnostics.size(); ++i) {
        const Diagnostic& d = result.diagnostics[i];
        errors += d.severity == Diagnostic::Severity::error;
        FUZZ_CHECK(!d.text.empty(), "a diagnostic without a text");
        if (i > 0) {
            const Diagnostic& before = result.diagnostics[i - 1];
            FUZZ_CHECK(before.line < d.line || (before.line == d.line && before.column <= d.column),
                       "diagnostics out of order: %u:%u after %u:%u", d.line, d.column, before.line,
                       before.column);
        }
    }
    if (result.ok) {
        FUZZ_CHECK(errors == 0, "an image made in spite of %zu errors", errors);
        FUZZ_CHECK(!options.warnings_are_errors || result.diagnostics.empty(),
                   "an image made with warnings as errors and %zu warnings", result.diagnostics.size());
    } else {
        FUZZ_CHECK(result.image.empty(), "a failed build left %zu image bytes", result.image.size());
        FUZZ_CHECK(errors >= 1, "a build that failed without an error");
    }
}

void check_image(const std::vector<uint8_t>& source, const BuildOptions& options,
                 const BuildResult& result) {
    ImageFacts facts;
    const std::string broken = broken_image_rule(result.image.data(), result.image.size(),
                                                 options.base + 6, stack_room, &facts);
    FUZZ_CHECK(broken.empty(), "the image breaks a rule: %s", broken.c_str());
    const size_t source_lines = lines_in(source, options.utf8);
    FUZZ_CHECK(facts.lines.size() == source_lines, "%zu lines from a source of %zu lines",
               facts.lines.size(), source_lines);
    FUZZ_CHECK(result.stats.lines == facts.lines.size() && result.stats.image_size == result.image.size(),
               "the statistics do not describe the image");
    if (options.utf8 || !options.keep_controls || options.tab_size != 0) return;
    Lines expected;
    FUZZ_CHECK(raw_lines(source, expected), "an image from a source with a lone CR");
    FUZZ_CHECK(expected == facts.lines, "the image's lines are not the source's lines");
}

void check_banner(const std::vector<uint8_t>& source, bool utf8) {
    const size_t length = source.size() < 100 ? source.size() : 100;
    Diagnostics diagnostics;
    const std::vector<uint8_t> banner =
        make_banner(std::string(source.begin(), source.begin() + static_cast<long>(length)), utf8, diagnostics);
    FUZZ_CHECK(banner.size() == banner_length && banner.front() == 0 && banner.back() == 0,
               "a banner of %zu bytes, or without its NULs", banner.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    BuildOptions options;
    options.utf8 = (choice & 1) != 0;
    options.tab_size = tab_sizes[(choice >> 1) & 3];
    options.keep_controls = (choice & 8) != 0;
    options.warnings_are_errors = (choice & 16) != 0;
    options.base = bases[choice >> 5];
    const std::vector<uint8_t> source(data + 1, data + size);

    const BuildResult result = build_image(source, options);
    check_diagnostics(result, options);
    if (result.ok) check_image(source, options, result);
    // Without the options that change the text, a raw source of lines
    // that fit must build.
    if (!options.utf8 && options.keep_controls && options.tab_size == 0 && !options.warnings_are_errors) {
        Lines expected;
        const bool lines_well_ended = raw_lines(source, expected) && !expected.empty();
        const bool fits = options.base + image_size(expected) <= segment_end - stack_room;
        FUZZ_CHECK(result.ok == (lines_well_ended && fits),
                   "a raw build %s, though the source %s", result.ok ? "succeeded" : "failed",
                   lines_well_ended && fits ? "has only well-ended lines that fit" : "does not");
    }
    check_banner(source, options.utf8);
    return 0;
}
