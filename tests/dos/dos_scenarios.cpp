/*
 * Builds the table of viewer sessions on the first call and returns the same vector afterwards.
 * Small generators make documents whose line numbers, markup or size the scenarios rely on, and an
 * entry joins such a document with its keys, the files present beforehand and the files that must
 * hold the document text at the end. Expected screens are not written here: they come from running
 * the same entry through the screen model. Keys within a scenario build on one another, so
 * reordering them changes what is tested.
 */
#include "dos_scenarios.h"

#include "document/image_layout.h"
#include "dos_program.h"
#include "support/scripted_console.h"

namespace {
using keys::typed_text;

std::string numbered(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
    return text;
}

// Colour codes (a leading one among them), the other markup, anchors and
// lines longer than the screen.
std::string markup_document() {
    // The wide line has 6 characters and 90 equals signs before its colour code, so the coloured
    // part starts at column 96, counted from 0.
    std::string text =
        "~1FA document with a base colour\n"
        "plain, then ~4Ered on blue~1F and back\n"
        "~~ escaped, ~1G dropped, ~ plain, ~#1anchor one\n"
        "wide: " + std::string(90, '=') + "~2Afrom column 96 on" + std::string(20, '-') + "\n"
        "\n"
        "the colour runs on: ~3E";
    text += "\n";
    for (int i = 7; i <= 40; ++i) {
        text += "row " + std::to_string(i);
        if (i == 12) text += " ~#2anchor two";
        if (i == 20) text += " ~#1anchor one again ~#1and a third";
        if (i == 33) text += std::string(50, '.') + "~#0anchor zero far right";
        if (i == 25) text += " ~70black on grey~1F";
        text += "\n";
    }
    text += "~#3last line anchor\n";
    return text;
}

std::string find_document() {
    std::string text;
    for (int i = 1; i <= 50; ++i) {
        text += "line " + std::to_string(i);
        if (i == 3) text += " holds a Needle";
        if (i == 17) text += " NEEDLE and needle twice";
        if (i == 41) text += " needle near the end";
        if (i == 9) text += " [brackets] and {braces}";
        text += "\n";
    }
    return text;
}

// As many lines of 72 bytes as the segment holds behind this build's stub
// with the stack's room left free: the table ends just below it.
std::string segment_filling_document() {
    const uint32_t location = image_location_for(dos_stub().size());
    // The table has one entry more than there are lines, which is the extra 2 subtracted below.
    // The division rounds down, so fewer than 74 bytes stay unused under the limit. The arithmetic
    // is unsigned: location and header must end below the limit.
    const uint32_t limit = 0x10000u - stack_room;
    const uint32_t per_line = 72 + 2;  // its bytes and its table entry
    const uint32_t lines = (limit - location - image_header_length - 2) / per_line;
    std::string text;
    for (uint32_t i = 1; i <= lines; ++i) {
        std::string number = std::to_string(i);
        // Of the 72 bytes, 2 are the bar and the newline and 5 are "row " and the blank after the
        // number. Row 7 gets 64 dashes: 4 + 1 + 1 + 64 + 2 = 72.
        text += "row " + number + " " + std::string(72 - 2 - 5 - number.size(), '-') + "|\n";
    }
    return text;
}

// Lets a key list mix single keys in braces with the vectors typed_text returns; the parts keep
// their order.
std::vector<Key> join(std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<DosScenario> make_scenarios() {
    using namespace keys;
    const Key n = typed('n');
    const Key find_key = typed('f');
    const Key c = typed('c');
    const Key t = typed('t');
    std::vector<DosScenario> all;
    all.push_back({"StartPlain", numbered(30), {}, {}, {}});
    all.push_back({"StartWithMarkup", markup_document(), {}, {}, {}});
    all.push_back({"StartShortDocument", numbered(3), {}, {}, {}, "A banner of exactly seventy-eight characters, filling bytes 1 to 78 of the row!"});
    // Three steps down and five up, so the last two presses come when the top is already reached.
    all.push_back({"LinesDownAndUp", numbered(60), {down, down, down, up, up, up, up, up}, {}, {}});
    // More downs than 26 lines leave room for; the closing up shows whether the surplus presses
    // were counted.
    all.push_back({"DownStopsAtLastPage", numbered(26), {down, down, down, down, down, up}, {}, {}});
    all.push_back({"PagesAndEnds",
                   numbered(60),
                   {page_down, page_down, page_down, end, page_up, home, page_up, end, down},
                   {},
                   {}});
    all.push_back({"ShortDocumentMoves", numbered(5), {end, page_down, down, up, page_up}, {}, {}});
    all.push_back({"PanSideways", markup_document(), {right, right, right, right, left, end, home, left}, {}, {}});
    all.push_back({"ColourCarriesOver",
                   markup_document(),
                   {down, down, down, down, down, down, page_down, up, up, home},
                   {},
                   {}});
    // Against 60 lines, 45 is inside, 61 is the first number past the end, 999 is far past it and
    // 0 lies just below the first line. The rest covers a cancelled prompt, a letter, leading
    // blanks and a prompt entered with nothing typed.
    all.push_back({"GoToLine",
                   numbered(60),
                   join({{n}, typed_text("45"), {enter},
                         {n, esc},
                         {n}, typed_text("x"), {enter},
                         {n}, typed_text("  7"), {enter},
                         {n}, typed_text("999"), {enter},
                         {n}, typed_text("61"), {enter},
                         {n}, typed_text("0"), {enter},
                         {n, enter}}),
                   {},
                   {}});
    // Two lefts after 123 put the cursor between 1 and 2, so del and backspace act on either side
    // of it. The 5 and the 9 are typed in different insert states, and the run of rights pushes
    // against the end of the field.
    all.push_back({"LineFieldEditing",
                   numbered(200),
                   join({{n}, typed_text("123"), {left, left, del, backspace}, typed_text("5"),
                         {ins}, typed_text("9"), {ins, right, right, right, right, right, left},
                         {enter},
                         {n, home, enter},
                         {n}, typed_text("12345"), {enter}}),
                   {},
                   {}});
    all.push_back({"FindAndFindNext",
                   find_document(),
                   join({{find_key}, typed_text("needle"), {enter},
                         {c, c, c},
                         {find_key, enter},
                         {find_key, esc, c},
                         {find_key}, typed_text("[brackets]"), {enter},
                         {find_key}, typed_text("{"), {enter}}),
                   {},
                   {}});
    // Three lefts from the end of "nedle" stop before the d, where an inserted e gives "needle".
    // The closing run of z matches nothing in the document.
    all.push_back({"FindFieldEditing",
                   find_document(),
                   join({{find_key}, typed_text("nedle"), {left, left, left, ins}, typed_text("e"),
                         {ins, end}, typed_text("twice"), {home}, typed_text("twice"),
                         {left, left, backspace, del, right, right, right}, {enter},
                         {find_key, right, right, enter},
                         {find_key}, typed_text(std::string(70, 'z')), {enter}}),
                   {},
                   {}});
    all.push_back({"AnchorJumps",
                   markup_document(),
                   {f(1), f(1), f(1), f(1), f(2), f(10), f(3), f(4), up, f(1)},
                   {},
                   {}});
    all.push_back({"PrintToFile",
                   markup_document(),
                   join({{down, t}, typed_text("OUT.TXT"), {enter}, {t, esc}, {t, enter}}),
                   {},
                   {"OUT.TXT"}});
    // Just the first file is checked against the document text; whatever the later prints write is
    // still compared with the model's files.
    all.push_back({"PrintAgainWithTheNameKept",
                   numbered(40),
                   join({{t}, typed_text("FIRST.TXT"), {enter},
                         {t, right, right, right, right, right}, typed_text("2.TXT"), {enter},
                         {t, enter}}),
                   {},
                   {"FIRST.TXT"}});
    // The old file's 500 bytes are far more than the 71 bytes of the ten lines, so a print that
    // did not cut the file would leave a tail of x.
    all.push_back({"PrintReplacesAnExistingFile",
                   numbered(10),
                   join({{t}, typed_text("OLD.TXT"), {enter}}),
                   {{"OLD.TXT", bytes_of(std::string(500, 'x'))}},
                   {"OLD.TXT"}});
    // With no file listed as printed, a stray file is caught by comparing the two runs' files.
    all.push_back({"PrintCancelledWritesNothing",
                   numbered(10),
                   join({{t}, typed_text("NO.TXT"), {esc}, {t, enter}}),
                   {},
                   {}});
    all.push_back({"IgnoredKeysAndAnyCase",
                   numbered(40),
                   {enter, typed(' '), typed('q'), typed('1'), tab, backspace, Key{0x54, 0},
                    Key{0x4C, '5'}, Key{0x50, '2'}, Key{0x21, 0x06}, esc, typed('C')},
                   {},
                   {}});
    all.push_back({"DocumentFillingTheSegment",
                   segment_filling_document(),
                   join({{end, down, page_up}, {find_key}, typed_text("no such text"), {enter},
                         {n}, typed_text("400"), {enter},
                         {t}, typed_text("ALL.TXT"), {enter}}),
                   {},
                   {"ALL.TXT"}});
    // A side that went on reading after the quit would record more key waits, and the frame counts
    // would differ.
    all.push_back({"QuitLeavesKeysUnread", numbered(40), {down, esc, down, down, page_down}, {}, {}});
    return all;
}
}  // namespace

const std::vector<DosScenario>& dos_scenarios() {
    // Building the table reads the stub, because segment_filling_document measures it, so the stub
    // must exist before the first call.
    static const std::vector<DosScenario> all = make_scenarios();
    return all;
}
