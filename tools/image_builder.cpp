/*
 * Builds a document image from source bytes, and a banner from a text. build_image reads the
 * source into lines, checks the markup of each and fills the figures, tests that the whole fits,
 * and only then assembles the bytes and has them checked once more. The steps share one
 * Diagnostics, and an error from any of them keeps the image from being made. make_banner uses the
 * same reader but fills a record of fixed length.
 */
#include "tools/image_builder.h"

#include <cstdio>

#include "console/pc_colours.h"
#include "document/markup.h"
#include "tools/image_check.h"
#include "tools/markup_scanner.h"
#include "tools/source_reader.h"

namespace {
// The texts of the warnings below spell this number out, so they have to change with it.
constexpr unsigned screen_width = 80;

// Gives 0x41 as 'A' in quotes and 0x07 as the text 0x07, so a control byte or a code page byte
// never reaches the message raw.
std::string printable_byte(uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

bool invisible(uint8_t attr) {
    return foreground_colour(attr) == background_colour(attr);
}

// The three bytes of the colour code at `at`.
std::string code_text(const SourceLine& line, size_t at) {
    return std::string(line.bytes.begin() + static_cast<long>(at), line.bytes.begin() + static_cast<long>(at) + 3);
}

bool is_digit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

bool marker_at(const std::vector<AnchorMarker>& markers, size_t at) {
    for (const AnchorMarker& marker : markers) {
        if (marker.at == at) return true;
    }
    return false;
}

// Place and name must both match, unlike in marker_at, which asks only whether some marker starts
// there.
bool has_marker(const std::vector<AnchorMarker>& markers, size_t at, uint8_t name) {
    for (const AnchorMarker& marker : markers) {
        if (marker.at == at && marker.name == name) return true;
    }
    return false;
}

// Tells whether the renderer, too, takes the '~' at this place as the start of an anchor.
bool renderer_hides_anchor(const std::vector<MarkupEvent>& events, size_t at) {
    for (const MarkupEvent& event : events) {
        if (event.kind == MarkupEvent::Kind::anchor && event.at == at) return true;
    }
    return false;
}

// The anchors as the F-keys find them, which is what the figures count:
// their search is a plain scan for '~#' and the name, and reads a few
// lines otherwise than the renderer does ("~#~#1": the renderer takes '~'
// for the first marker's name and shows "#1"; F1 finds the second marker).
void check_anchor_markers(const SourceLine& line, const std::vector<MarkupEvent>& events,
                          const std::vector<AnchorMarker>& markers, Diagnostics& diagnostics,
                          DocumentStats& stats) {
    for (const AnchorMarker& marker : markers) {
        // Counts names that no key reaches as well, so the figures show what the search finds and
        // not what is useful.
        ++stats.anchors[marker.name];
        const uint32_t column = line.columns[marker.at];
        // "~#~#1": the first marker's name is the second one's tilde; the
        // warning about the second says what happens.
        const bool opens_next_marker = marker.name == tilde && marker_at(markers, marker.at + 2);
        if (!is_digit(marker.name) && !opens_next_marker) {
            diagnostics.warning(line.number, column,
                                "anchor name " + printable_byte(marker.name) +
                                    " is reached by no function key (F1-F9 seek '1'-'9', F10 '0')");
        }
        if (is_digit(marker.name) && !renderer_hides_anchor(events, marker.at)) {
            // F10 seeks '0', so that name gives 10, while '3' gives 3.
            const int key = marker.name == '0' ? 10 : marker.name - '0';
            // Built with snprintf: gcc 12 misreads this string's concatenation in release builds.
            char text[128];
            // snprintf cuts the text at 127 characters, so a longer wording needs a larger buffer.
            std::snprintf(text, sizeof text,
                          "F%d finds anchor marker '~#%c' here, but the viewer shows its '#%c' as text: its tilde is "
                          "the name of the marker before it",
                          key, static_cast<char>(marker.name), static_cast<char>(marker.name));
            diagnostics.warning(line.number, column, text);
        }
    }
}

// Warnings about markup that is legal but most likely not what the author
// meant, and the figures of the line for the statistics.
void check_line_markup(const SourceLine& line, Diagnostics& diagnostics, DocumentStats& stats) {
    // Two readings of the same bytes: events are what the renderer makes of the line, markers what
    // the function keys find. The anchor checks compare them in both directions and warn where
    // they disagree.
    std::vector<MarkupEvent> events = scan_line(line.bytes.data(), line.bytes.size());
    const std::vector<AnchorMarker> markers = anchor_markers(line.bytes.data(), line.bytes.size());
    uint32_t cells = 0;
    uint32_t first_hidden_column = 0;
    bool unread_colour_told = false;
    for (const MarkupEvent& event : events) {
        uint32_t column = line.columns[event.at];
        switch (event.kind) {
        case MarkupEvent::Kind::shown:
            // True just once in a line, at its 81st cell, which is where the width warning will
            // point.
            if (++cells == screen_width + 1) first_hidden_column = column;
            break;
        case MarkupEvent::Kind::dropped_tilde:
            diagnostics.warning(line.number, column,
                                "'~' and one hex digit " + printable_byte(event.value) +
                                    " make no colour code: the tilde is dropped and the digit shown; "
                                    "write '~~' for a tilde or two hex digits for a colour");
            break;
        case MarkupEvent::Kind::cut_marker:
            diagnostics.warning(line.number, column,
                                "anchor marker '~#' cut by the line end: it has no name and marks nothing");
            break;
        case MarkupEvent::Kind::anchor:
            // The reverse of the test in check_anchor_markers: the renderer hides an anchor here
            // that the search does not find. Other names than digits are passed over, since no key
            // would seek them anyway.
            if (is_digit(event.value) && !has_marker(markers, event.at, event.value)) {
                diagnostics.warning(line.number, column,
                                    "anchor marker '~#" + std::string(1, static_cast<char>(event.value)) +
                                        "' is hidden by the viewer but found by no function key: their search "
                                        "reads its tilde as an escaped '~~' with the one before it");
            }
            break;
        case MarkupEvent::Kind::colour_code:
            ++stats.colour_codes[event.value];
            // cells counts what is shown before this code, so a code right behind the 80th cell
            // already qualifies. One warning per line is enough, as the later codes suffer the
            // same.
            if (cells >= screen_width && !unread_colour_told) {
                // The renderer stops after the 80th cell: at column offset 0
                // this code is never read and the colour before it runs on.
                unread_colour_told = true;
                diagnostics.warning(line.number, column,
                                    "colour code " + code_text(line, event.at) +
                                        " lies after the 80th shown cell: the viewer reads it only when the "
                                        "line is scrolled sideways, so the colour before it runs on");
            }
            // Tested apart from the position, so a single code can earn both warnings.
            if (invisible(event.value)) {
                diagnostics.warning(line.number, column,
                                    "colour code " + code_text(line, event.at) +
                                        " has the same foreground and background: its text cannot be seen");
            }
            break;
        }
    }
    check_anchor_markers(line, events, markers, diagnostics, stats);
    // A line of exactly 80 cells fits. Past that the loop has met the 81st cell, so
    // first_hidden_column is set.
    if (cells > screen_width) {
        diagnostics.warning(line.number, first_hidden_column,
                            "line is " + std::to_string(cells) +
                                " cells wide; the viewer shows 80, the rest only when scrolled sideways");
    }
    // The first line counts even when it is empty, so a figure always names a line.
    if (stats.longest_line_number == 0 || line.bytes.size() > stats.longest_line) {
        stats.longest_line = static_cast<uint32_t>(line.bytes.size());
        stats.longest_line_number = line.number;
    }
    // Strictly greater, so the first of several equally wide lines is the one named. The width
    // counts shown cells, while the length above counts bytes with the markup included.
    if (stats.widest_line_number == 0 || cells > stats.widest_line) {
        stats.widest_line = cells;
        stats.widest_line_number = line.number;
    }
}

std::string hex4(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Rule 4 with the stack's room: the table must end by image_end_limit.
// Names the first line that no longer fits and how many bytes are too many.
bool check_fit(const std::vector<SourceLine>& lines, uint32_t base, Diagnostics& diagnostics,
               DocumentStats& stats) {
    // The sums are kept in 64 bits so that a huge source cannot wrap around and seem to fit.
    uint64_t text_location = uint64_t{base} + image_header_length;
    uint64_t text_bytes = 0;
    uint32_t first_misfit = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The 2 is the carriage return and line feed that assemble puts after each line.
        text_bytes += lines[i].bytes.size() + 2;
        // Where the image would end if this were the last line. The table holds one entry per line
        // and one for the end of the text, so after line index i it has i + 2: lines of 5 and 0
        // bytes make 9 bytes of text and 3 entries.
        uint64_t end = text_location + text_bytes + line_entry_length * (i + 2);
        // The end only grows from line to line, so once one line is too far, all later ones are
        // too.
        if (end > image_end_limit && first_misfit == 0) first_misfit = lines[i].number;
    }
    // Equals the last end of the loop. With at least one line, which the caller ensures,
    // first_misfit is therefore set whenever this is past the limit.
    uint64_t end = text_location + text_bytes + line_entry_length * (lines.size() + 1);
    // The figures are filled in before the verdict, so they are there for a document that does not
    // fit: 10 bytes too many give a room_left of -10. Sizes too large for 32 bits are held at the
    // maximum instead of wrapping.
    stats.text_bytes = static_cast<uint32_t>(std::min<uint64_t>(text_bytes, UINT32_MAX));
    stats.image_size = static_cast<uint32_t>(std::min<uint64_t>(end - base, UINT32_MAX));
    stats.room_left = static_cast<int64_t>(image_end_limit) - static_cast<int64_t>(end);
    if (end <= image_end_limit) return true;
    diagnostics.error(first_misfit, 1,
                      "the document is " + std::to_string(end - image_end_limit) +
                          " bytes too large: text and line table must end by " + hex4(image_end_limit) +
                          ", leaving " + hex4(stack_room) +
                          " bytes of the 64 KB segment to the stack; from this line on it does not fit");
    return false;
}

// Writes the low byte first: 0x1234 becomes 0x34, 0x12. Higher bits are dropped, so values must
// fit 16 bits, which is why assemble runs only after check_fit has agreed.
void push_word(std::vector<uint8_t>& out, uint64_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Lays out header, text and line table in that order. text_bytes must be the sum check_fit made
// from the same lines, because the header gives the table's location before the text is written.
std::vector<uint8_t> assemble(const std::vector<SourceLine>& lines, uint32_t base, uint32_t text_bytes) {
    uint64_t text_location = uint64_t{base} + image_header_length;
    std::vector<uint8_t> image;
    image.reserve(image_header_length + text_bytes + line_entry_length * (lines.size() + 1));
    // The header's words in the order of their offsets.
    static_assert(image_text_length_offset == 0 && image_entry_count_offset == 2 && image_table_location_offset == 4);
    push_word(image, text_bytes);
    push_word(image, lines.size() + 1);
    push_word(image, text_location + text_bytes);
    std::vector<uint64_t> entries{text_location};
    for (const SourceLine& line : lines) {
        image.insert(image.end(), line.bytes.begin(), line.bytes.end());
        image.push_back(carriage_return);
        image.push_back(line_feed);
        // The image already holds the header, which text_location counts too, so its length is
        // taken off once. After a first line of 5 bytes the entry is text_location + 7, the start
        // of the second line. The entry made after the last line is the end of the text, where the
        // table begins.
        entries.push_back(text_location + image.size() - image_header_length);
    }
    for (uint64_t entry : entries) push_word(image, entry);
    return image;
}
}  // namespace

BuildResult build_image(const std::vector<uint8_t>& source, const BuildOptions& options) {
    BuildResult result;
    Diagnostics diagnostics;
    ReadOptions read{options.utf8, options.tab_size, options.keep_controls};
    std::vector<SourceLine> lines = read_source(source, read, diagnostics);
    // When reading failed, its own error already explains why there are no lines.
    if (lines.empty() && !diagnostics.has_errors()) {
        diagnostics.error(1, 1, "the source is empty; a document holds at least one line");
    }
    result.stats.lines = static_cast<uint32_t>(lines.size());
    // Runs even when reading found errors, so one build reports as much as it can.
    for (const SourceLine& line : lines) check_line_markup(line, diagnostics, result.stats);
    // The test for no lines comes first because check_fit needs a line to blame.
    bool fits = !lines.empty() && check_fit(lines, options.base, diagnostics, result.stats);
    // Has to stand between the last check and the test for errors: earlier, later warnings would
    // stay warnings; later, the image would be made in spite of them.
    if (options.warnings_are_errors) diagnostics.promote_warnings();
    if (fits && !diagnostics.has_errors()) {
        result.image = assemble(lines, options.base, result.stats.text_bytes);
        std::string broken = check_image(result.image, options.base);
        if (broken.empty()) {
            result.ok = true;
        } else {
            diagnostics.error(0, 0, "internal error: the image made breaks a rule: " + broken);
            result.image.clear();
        }
    }
    result.diagnostics = diagnostics.sorted();
    result.unshown_warnings = diagnostics.unshown_warnings();
    return result;
}

std::vector<uint8_t> make_banner(const std::string& text, bool utf8, Diagnostics& diagnostics) {
    std::vector<uint8_t> source(text.begin(), text.end());
    // A tab size of 0 keeps tabs as bytes, so that the loop below can find and refuse them.
    ReadOptions read{utf8, 0, false, true};
    Diagnostics found;
    std::vector<SourceLine> lines = read_source(source, read, found);
    std::vector<uint8_t> banner(banner_length, 0);
    if (lines.size() > 1) diagnostics.error(1, static_cast<uint32_t>(lines[0].columns.size() + 1),
                                            "the banner is one line; it holds a line end");
    // Passed on through error and warning one by one, so that the caller's own limits and counts
    // apply to them.
    for (const Diagnostic& d : found.sorted()) {
        if (d.severity == Diagnostic::Severity::error) {
            diagnostics.error(d.line, d.column, d.text);
        } else {
            diagnostics.warning(d.line, d.column, d.text);
        }
    }
    std::vector<uint8_t> bytes;
    if (!lines.empty()) bytes = lines[0].bytes;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0x09) diagnostics.error(1, lines[0].columns[i], "the banner holds a tab");
    }
    if (bytes.size() > banner_text_length) {
        // The place of the first byte that no longer fits; the test above ensures that it exists.
        diagnostics.error(1, lines[0].columns[banner_text_length],
                          "the banner is " + std::to_string(bytes.size()) + " bytes; it holds at most " +
                              std::to_string(banner_text_length));
    }
    // Cuts or pads the text to exactly banner_text_length: "Hi" is followed by spaces to the end
    // of the field, and the bytes outside it keep their zeros. A banner of full length comes back
    // even after errors, so the caller has to look at the diagnostics before using it.
    for (size_t i = 0; i < banner_text_length; ++i) {
        banner[banner_text_position + i] = i < bytes.size() ? bytes[i] : ' ';
    }
    return banner;
}
