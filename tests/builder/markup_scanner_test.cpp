// The builder's byte-fed markup scanner against the renderer's reading of
// the same line (read_markup over the line in the image): every line of up
// to six bytes made of the bytes that matter to the markup.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "document/markup.h"
#include "tools/markup_scanner.h"

namespace {
using Kind = MarkupEvent::Kind;

std::string describe(const std::vector<MarkupEvent>& events) {
    // Built with snprintf: gcc 12 misreads this string's concatenation in release builds.
    std::string text;
    for (const MarkupEvent& e : events) {
        char one[64];
        std::snprintf(one, sizeof one, "(%d at %zu value %u) ", static_cast<int>(e.kind), static_cast<size_t>(e.at),
                      static_cast<unsigned>(e.value));
        text += one;
    }
    return text;
}

// What the renderer makes of the line, step by step, as scanner events.
std::vector<MarkupEvent> renderer_events(const std::string& content) {
    std::string line = content + "\r\n";
    line += std::string(2, '\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    std::vector<MarkupEvent> events;
    for (size_t at = 0;;) {
        const MarkupStep step = read_markup(bytes + at);
        switch (step.kind) {
        case MarkupStep::line_end:
            return events;
        case MarkupStep::shown:
        case MarkupStep::escaped_tilde:
            events.push_back({Kind::shown, at, step.value});
            break;
        case MarkupStep::colour_code:
            events.push_back({Kind::colour_code, at, step.value});
            break;
        case MarkupStep::anchor:
            // The renderer takes the CR for the name; the line ends there.
            if (step.value == carriage_return) {
                events.push_back({Kind::cut_marker, at, carriage_return});
                return events;
            }
            events.push_back({Kind::anchor, at, step.value});
            break;
        case MarkupStep::dropped_tilde:
            events.push_back({Kind::dropped_tilde, at, step.value});
            break;
        }
        at += markup_length(step.kind);
    }
}

bool same(const std::vector<MarkupEvent>& a, const std::vector<MarkupEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].at != b[i].at || a[i].value != b[i].value) return false;
    }
    return true;
}

TEST(MarkupScanner, ReadsEveryShortLineAsTheRendererDoes) {
    const std::string alphabet = "~#1a ";
    std::vector<std::string> lines{""};
    for (size_t length = 1; length <= 6; ++length) {
        std::vector<std::string> longer;
        for (const std::string& line : lines) {
            if (line.size() + 1 != length) continue;
            for (char c : alphabet) longer.push_back(line + c);
        }
        lines.insert(lines.end(), longer.begin(), longer.end());
    }
    ASSERT_EQ(lines.size(), 1u + 5 + 25 + 125 + 625 + 3125 + 15625);
    for (const std::string& line : lines) {
        const std::vector<MarkupEvent> scanned =
            scan_line(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        const std::vector<MarkupEvent> rendered = renderer_events(line);
        ASSERT_TRUE(same(scanned, rendered))
            << "'" << line << "': scanner " << describe(scanned) << "renderer " << describe(rendered);
    }
}

TEST(MarkupScanner, TellsWhenTheNextByteIsAnAnchorName) {
    MarkupScanner scanner;
    std::vector<MarkupEvent> events;
    const std::string line = "x~~#~#";
    for (size_t i = 0; i < line.size(); ++i) {
        scanner.feed(static_cast<uint8_t>(line[i]), i, events);
        EXPECT_EQ(scanner.expects_anchor_name(), i == line.size() - 1) << "after byte " << i;
    }
    EXPECT_EQ(scanner.cells(), 3u);  // x, ~ and #
}
}  // namespace
