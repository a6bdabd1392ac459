// Writes the DOS scenario table for the web tests: one page per scenario
// (the web stub filled with the scenario's document and banner), and
// scenarios.json with each scenario's keys (as keyboard keys to press and
// as PC codes) and what the screen model shows at every key wait, at the
// end, and the files it printed. Also the code page 437 glyphs, by which
// the test reads the page's text.
//
//   pagina-web-scenarios WEB_STUB OUTPUT_FOLDER
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "dos_program.h"
#include "dos_scenarios.h"
#include "model_run.h"
#include "support/posix_fixtures.h"
#include "support/test_document.h"
#include "tools/web_page.h"

namespace {
// Everything is written into streams, not joined with std::string's
// operator+: gcc 12 at -O3 takes such joins for overlapping copies
// (-Werror=restrict, a false alarm).
void write_hex(std::ostream& out, const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    // High half first, two digits a byte: 0x1F becomes "1f".
    for (size_t i = 0; i < count; ++i) out << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
}

// Escapes only the quote and the backslash. JSON allows no raw control characters in a string, so
// the text passed in must hold none.
void write_quoted(std::ostream& out, const std::string& text) {
    out << '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out << '\\';
        out << c;
    }
    out << '"';
}

// Ctrl with a letter: the PC gives the letter's scan code and character 1-26.
bool is_ctrl_letter(Key key) {
    return key.character >= 1 && key.character <= 26 &&
           keys::typed(static_cast<char>('a' + key.character - 1)).scan == key.scan;
}

// The web page leaves Ctrl with a letter to the browser (its find, tabs and
// windows), where the other builds take it as the letter's command: a
// scenario runs on the web without those keys.
std::vector<Key> web_keys(const std::vector<Key>& keys) {
    std::vector<Key> kept;
    for (Key key : keys) {
        if (!is_ctrl_letter(key)) kept.push_back(key);
    }
    return kept;
}

// Writes the key on the US keyboard that gives this PC key; false when none
// does.
bool write_keyboard_key(std::ostream& out, Key key) {
    struct Named {
        Key key;
        const char* name;
    };
    static const Named named[] = {
        {keys::esc, "Escape"}, {keys::enter, "Enter"}, {keys::backspace, "Backspace"}, {keys::tab, "Tab"},
        {keys::up, "ArrowUp"}, {keys::down, "ArrowDown"}, {keys::left, "ArrowLeft"}, {keys::right, "ArrowRight"},
        {keys::home, "Home"}, {keys::end, "End"}, {keys::page_up, "PageUp"}, {keys::page_down, "PageDown"},
        {keys::ins, "Insert"}, {keys::del, "Delete"}, {keys::space, " "},
    };
    for (const Named& n : named) {
        if (n.key.scan == key.scan && n.key.character == key.character) {
            out << n.name;
            return true;
        }
    }
    if (key.character == 0 && key.scan >= 0x3B && key.scan <= 0x44) {
        out << 'F' << key.scan - 0x3A;
        return true;
    }
    if (key.character == 0 && key.scan >= 0x54 && key.scan <= 0x5D) {
        out << "Shift+F" << key.scan - 0x53;
        return true;
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        Key pad = keys::keypad(digit);
        if (pad.scan == key.scan && pad.character == key.character) {
            out << "Numpad" << digit;
            return true;
        }
    }
    if (is_ctrl_letter(key)) {
        out << "Control+" << static_cast<char>('a' + key.character - 1);
        return true;
    }
    if (key.character > 0x20 && key.character < 0x7F) {
        Key typed = keys::typed(static_cast<char>(key.character));
        if (typed.scan == key.scan) {
            out << static_cast<char>(key.character);
            return true;
        }
    }
    return false;
}

void write_screen(std::ostream& out, const Snapshot& shot) {
    out << "{\"cells\":\"";
    // Takes the whole cell array as one run of bytes, starting at the first cell's character. This
    // relies on the character being the first member of a cell and on the cells lying row after
    // row without gaps.
    write_hex(out, &shot.cells[0][0].character, sizeof shot.cells);
    // The int{} makes the stream print a number even where the field is a one-byte type, which
    // would go out as a character.
    out << "\",\"cursor\":[" << int{shot.cursor_row} << "," << int{shot.cursor_column} << "]}";
}

void write_files(std::ostream& out, const DosFiles& files) {
    out << '{';
    bool first = true;
    for (const auto& [name, bytes] : files) {
        if (!first) out << ',';
        first = false;
        write_quoted(out, name);
        out << ":\"";
        write_hex(out, bytes.data(), bytes.size());
        out << '"';
    }
    out << '}';
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WEB_STUB OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> stub = read_required_bytes(argv[1]);
    const std::string folder = argv[2];
    std::ostringstream json;
    json << "{\"glyphs\":[";
    for (int byte = 0; byte < 256; ++byte) {
        uint8_t utf8[4];
        uint16_t code_point = byte == 0 ? uint16_t{' '} : cp437_to_unicode(static_cast<uint8_t>(byte));
        int length = utf8_encode(code_point, utf8);
        if (byte) json << ',';
        write_quoted(json, std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(length)));
    }
    json << "],\"scenarios\":[";
    bool first = true;
    for (const DosScenario& s : dos_scenarios()) {
        const std::vector<uint8_t> image = make_image(s.document);
        const std::vector<Key> keys = web_keys(s.keys);
        const DosRun run = run_in_model(image, keys, s.banner, s.files_before);
        if (!run.failure.empty()) {
            std::fprintf(stderr, "%s: the model run failed: %s\n", s.name.c_str(), run.failure.c_str());
            return 1;
        }
        std::vector<uint8_t> banner(80, 0);
        std::memcpy(banner.data() + 1, s.banner.data(), s.banner.size() < 78 ? s.banner.size() : 78);
        std::ostringstream title;
        title << "Scenario " << s.name;
        // The page's first screen is the model run's, before its first key.
        FirstScreen opening{};
        if (!run.frames.empty()) std::memcpy(opening.cells, run.frames[0].cells, sizeof opening.cells);
        StubResult page = fill_web_page(stub, banner, image, title.str(), opening);
        if (!page.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", s.name.c_str(), page.error.c_str());
            return 1;
        }
        std::ostringstream page_path;
        page_path << folder << '/' << s.name << ".html";
        std::ofstream out(page_path.str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(page.program.data()), static_cast<std::streamsize>(page.program.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write the page of %s\n", s.name.c_str());
            return 1;
        }
        json << (first ? "" : ",") << "{\"name\":";
        write_quoted(json, s.name);
        json << ",\"keys\":[";
        first = false;
        for (size_t i = 0; i < keys.size(); ++i) {
            std::ostringstream name;
            if (!write_keyboard_key(name, keys[i])) {
                std::fprintf(stderr, "%s: key %zu (%02X %02X) has no keyboard key\n", s.name.c_str(), i,
                             keys[i].scan, keys[i].character);
                return 1;
            }
            json << (i ? "," : "") << "[";
            write_quoted(json, name.str());
            json << "," << int{keys[i].scan} << ","
                 << int{keys[i].character} << "]";
        }
        json << "],\"frames\":[";
        for (size_t i = 0; i < run.frames.size(); ++i) {
            if (i) json << ',';
            write_screen(json, run.frames[i]);
        }
        json << "],\"final\":";
        write_screen(json, run.final_screen);
        json << ",\"files\":";
        write_files(json, run.files);
        json << ",\"files_before\":";
        write_files(json, s.files_before);
        json << ",\"printed\":[";
        for (size_t i = 0; i < s.printed.size(); ++i) {
            if (i) json << ',';
            write_quoted(json, s.printed[i]);
        }
        json << "]}";
    }
    json << "]}\n";
    std::ostringstream json_path;
    json_path << folder << "/scenarios.json";
    std::ofstream out(json_path.str(), std::ios::binary);
    out << json.str();
    return out ? 0 : 1;
}
