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
std::string hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The key on the US keyboard that gives this PC key; empty when none does.
std::string keyboard_key(Key key) {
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
        if (n.key.scan == key.scan && n.key.character == key.character) return n.name;
    }
    if (key.character == 0 && key.scan >= 0x3B && key.scan <= 0x44) return "F" + std::to_string(key.scan - 0x3A);
    if (key.character == 0 && key.scan >= 0x54 && key.scan <= 0x5D) return "Shift+F" + std::to_string(key.scan - 0x53);
    for (char digit = '0'; digit <= '9'; ++digit) {
        Key pad = keys::keypad(digit);
        if (pad.scan == key.scan && pad.character == key.character) return std::string("Numpad") + digit;
    }
    if (key.character >= 1 && key.character <= 26 && keys::typed(static_cast<char>('a' + key.character - 1)).scan == key.scan) {
        return std::string("Control+") + static_cast<char>('a' + key.character - 1);
    }
    if (key.character > 0x20 && key.character < 0x7F) {
        Key typed = keys::typed(static_cast<char>(key.character));
        if (typed.scan == key.scan) return std::string(1, static_cast<char>(key.character));
    }
    return {};
}

std::string screen_json(const Snapshot& shot) {
    return "{\"cells\":\"" + hex(&shot.cells[0][0].character, sizeof shot.cells) + "\",\"cursor\":[" +
           std::to_string(shot.cursor_row) + "," + std::to_string(shot.cursor_column) + "]}";
}

std::string files_json(const DosFiles& files) {
    std::string out = "{";
    for (const auto& [name, bytes] : files) {
        if (out.size() > 1) out += ",";
        out += quoted(name) + ":\"" + hex(bytes.data(), bytes.size()) + "\"";
    }
    return out + "}";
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
        json << (byte ? "," : "") << quoted(std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(length)));
    }
    json << "],\"scenarios\":[";
    bool first = true;
    for (const DosScenario& s : dos_scenarios()) {
        const std::vector<uint8_t> image = make_image(s.document);
        const DosRun run = run_in_model(image, s.keys, s.banner, s.files_before);
        if (!run.failure.empty()) {
            std::fprintf(stderr, "%s: the model run failed: %s\n", s.name.c_str(), run.failure.c_str());
            return 1;
        }
        std::vector<uint8_t> banner(80, 0);
        std::memcpy(banner.data() + 1, s.banner.data(), s.banner.size() < 78 ? s.banner.size() : 78);
        StubResult page = fill_web_page(stub, banner, image, "Scenario " + s.name);
        if (!page.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", s.name.c_str(), page.error.c_str());
            return 1;
        }
        std::ofstream out(folder + "/" + s.name + ".html", std::ios::binary);
        out.write(reinterpret_cast<const char*>(page.program.data()), static_cast<std::streamsize>(page.program.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write the page of %s\n", s.name.c_str());
            return 1;
        }
        json << (first ? "" : ",") << "{\"name\":" << quoted(s.name) << ",\"keys\":[";
        first = false;
        for (size_t i = 0; i < s.keys.size(); ++i) {
            const std::string name = keyboard_key(s.keys[i]);
            if (name.empty()) {
                std::fprintf(stderr, "%s: key %zu (%02X %02X) has no keyboard key\n", s.name.c_str(), i,
                             s.keys[i].scan, s.keys[i].character);
                return 1;
            }
            json << (i ? "," : "") << "[" << quoted(name) << "," << int{s.keys[i].scan} << ","
                 << int{s.keys[i].character} << "]";
        }
        json << "],\"frames\":[";
        for (size_t i = 0; i < run.frames.size(); ++i) json << (i ? "," : "") << screen_json(run.frames[i]);
        json << "],\"final\":" << screen_json(run.final_screen) << ",\"files\":" << files_json(run.files)
             << ",\"files_before\":" << files_json(s.files_before) << ",\"printed\":[";
        for (size_t i = 0; i < s.printed.size(); ++i) json << (i ? "," : "") << quoted(s.printed[i]);
        json << "]}";
    }
    json << "]}\n";
    std::ofstream out(folder + "/scenarios.json", std::ios::binary);
    out << json.str();
    return out ? 0 : 1;
}
