// The showcase PAGINA3, built from its UTF-8 source in-process and run
// through the screen model: its contents page, its F1-F10 sections, and its
// care for the running attribute.
#include <gtest/gtest.h>

#include "build_helpers.h"
#include "run_command.h"
#include "support/scripted_console.h"
#include "tools/markup_scanner.h"

namespace {
// Entry n - 1 belongs to key Fn, so the order here is the order of the keys. The tests look for
// these exact spellings both in the sections' heading bars and on the contents page.
const char* const section_titles[] = {
    "Reading a document",    "Writing the source text",    "Colour codes",      "The running attribute",
    "Box drawing and shades", "Anchors and contents pages", "Tildes",            "Building a viewer",
    "Messages",              "Limits, install and CMake",
};
// The first test also spells this colour as the text "~17", so the two must change together.
constexpr uint8_t base_colour = 0x17;

// A warning fails the build here, and the message list must be empty as well. Both are EXPECT
// checks, so the caller still gets an image after a failure and goes on with it.
std::vector<uint8_t> showcase_image() {
    BuildOptions options = utf8_options();
    options.warnings_are_errors = true;
    BuildResult result = build_image(read_bytes(std::string(PAGINA_SOURCE_DIR) + "/images/PAGINA3.TXT"), options);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(messages_of(result), std::vector<std::string>{});
    return result.image;
}

// The lines of the image's text, without their CR LF.
std::vector<std::string> lines_of(const std::vector<uint8_t>& image) {
    std::vector<std::string> lines;
    std::string text = text_of(image);
    // Stepping over both bytes of CR LF means the last line end adds no empty line: "a\r\nb\r\n"
    // gives "a" and "b".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The line whose first bytes are the anchor marker of the name.
int line_of_anchor(const std::vector<std::string>& lines, char name) {
    // rfind from position 0 matches only at the start of a line, so a marker further along is
    // passed over. The result counts from 0, and -1 means that no line has the anchor.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(std::string("~#") + name, 0) == 0) return static_cast<int>(i);
    }
    return -1;
}

std::string row_slot(int line) {
    char text[32];
    std::snprintf(text, sizeof text, "Row=%04d,Col=001", line + 1);
    return text;
}

// Each line is followed from the base colour on its own, so one line that leaves a colour open is
// reported alone and does not fail the lines after it.
TEST(Showcase, EachLineClosesItsColoursBackToTheBaseColour) {
    std::vector<std::string> lines = lines_of(showcase_image());
    // This has to stop the test, because lines[0] is read next.
    ASSERT_GT(lines.size(), 200u);
    EXPECT_EQ(lines[0].substr(0, 3), "~17") << "the document's base colour comes first";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::vector<MarkupEvent> events = scan_line(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        // As the renderer reads the line: nothing after the 80th cell.
        uint8_t attr = base_colour;
        size_t cells = 0;
        for (const MarkupEvent& e : events) {
            // A colour code behind the 80th cell has no effect. A line of 80 cells in 1E with its
            // ~17 after them therefore still ends in 1E and fails.
            if (e.kind == MarkupEvent::Kind::colour_code && cells < 80) attr = e.value;
            // Counting goes on past 80 so that the width check below can see a line of 81 cells.
            if (e.kind == MarkupEvent::Kind::shown) ++cells;
        }
        EXPECT_EQ(attr, base_colour) << "line " << i + 1;
        EXPECT_LE(cells, 80u) << "line " << i + 1;
    }
}

TEST(Showcase, FunctionKeysLeadToTheSectionsInOrder) {
    std::vector<uint8_t> image = showcase_image();
    std::vector<std::string> lines = lines_of(image);
    // Eleven keys give twelve frames: frame 0 is the screen before any key, frame n the one after
    // Fn, and frame 11 the one after Home.
    std::vector<Key> script;
    for (int n = 1; n <= 10; ++n) script.push_back(keys::f(n));
    script.push_back(keys::home);
    ViewerRun run = run_viewer_with(image, script, "Pagina 3");
    ASSERT_EQ(run.frames.size(), 12u);

    // Starting at 0 makes the first section lie below the document's first line. A missing anchor,
    // -1, fails the same comparison.
    int previous_line = 0;
    for (int n = 1; n <= 10; ++n) {
        const std::string title = section_titles[n - 1];
        const Snapshot& shot = run.frames[static_cast<size_t>(n)];
        std::string key = std::string("F").append(std::to_string(n));
        // The heading bar spans columns 2 to 77: the key in black on grey,
        // the title in white on cyan.
        std::string bar = "   " + key + std::string(4 - key.size(), ' ') + "  " + title;
        // The key is padded to four characters, so the title starts at column 9 for F1 and F10
        // alike: 3 + 4 + 2.
        EXPECT_EQ(shot.row_text(1).substr(0, bar.size()), bar) << key;
        // Columns 0 and 78 lie just outside the bar, so these checks catch a bar that is too wide
        // or whose colour runs on.
        EXPECT_EQ(shot.attr(1, 0), base_colour) << key;
        EXPECT_EQ(shot.attr(1, 3), 0x70) << key;
        EXPECT_EQ(shot.attr(1, 9), 0x3F) << key;
        EXPECT_EQ(shot.attr(1, 77), 0x3F) << key;
        EXPECT_EQ(shot.attr(1, 78), base_colour) << key;
        EXPECT_EQ(shot.attr(2, 40), base_colour) << key << ": the page below is in the base colour";
        // n % 10 gives F10 the anchor '0', while F1 to F9 use their own digit.
        int line = line_of_anchor(lines, static_cast<char>('0' + n % 10));
        EXPECT_GT(line, previous_line) << key << ": sections follow one another";
        // The key must bring the anchor's own line to the top, not merely show the section
        // somewhere on the page.
        EXPECT_EQ(shot.row_text(24).substr(63, 16), row_slot(line)) << key;
        previous_line = line;
    }
    // Home brings back the contents page, in the base colour.
    const Snapshot& home = run.frames[11];
    EXPECT_EQ(home.row_text(24).substr(63, 16), row_slot(0));
    EXPECT_NE(home.row_text(3).find("PAGINA 3"), std::string::npos);
    EXPECT_EQ(home.attr(1, 0), base_colour);
}

TEST(Showcase, ContentsPageNamesEachSectionWithItsKey) {
    // With no keys in the script, frame 0 is the opening screen.
    ViewerRun run = run_viewer_with(showcase_image(), {}, "Pagina 3");
    const Snapshot& first = run.frames.at(0);
    int found = 0;
    for (int row = 1; row <= 23; ++row) {
        std::string text = first.row_text(row);
        for (int n = 1; n <= 10; ++n) {
            // The space after the number keeps F1 from matching the row of F10.
            std::string key = "   F" + std::to_string(n) + " ";
            if (text.rfind(key, 0) == 0) {
                EXPECT_NE(text.find(section_titles[n - 1]), std::string::npos) << text;
                EXPECT_EQ(first.attr(row, 3), 0x1E) << "the key in yellow";
                ++found;
            }
        }
    }
    // The checks above run only on rows that start with a key, so without this count a page that
    // names no keys would pass.
    EXPECT_EQ(found, 10);
}
}  // namespace
