// Makes the web viewer stub: the page template with its style, its script
// (the code page 437 glyphs, the shapes of the box-drawing glyphs, the PC's
// colours and the viewer's WebAssembly module, deflated, written into it) and a Content-Security-Policy that lets only that style, that
// script and that module run. The image builder later fills the title and
// the document image into a copy of it.
//
//   pagina-web-stub-maker TEMPLATE CSS JS MODULE.wasm OUTPUT
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/pc_colours.h"
#include "console/pc_keyboard.h"
#include "console/pc_keys.h"
#include "console/pc_screen.h"
#include "commands/field_editor.h"
#include "document/image_slot.h"
#include "tools/base64.h"
#include "web/raw_deflate.h"
#include "web/script_squeezer.h"
#include "viewer/key_table.h"
#include "web/sha256.h"

namespace {
bool read_file(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

std::string base64(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The 256 glyphs as the body of a JavaScript string literal: byte 0 shows
// as a space; quote, backslash and '<' are escaped.
std::string glyph_string() {
    std::string out;
    for (int byte = 0; byte < 256; ++byte) {
        uint16_t code_point = byte == 0 ? uint16_t{' '} : cp437_to_unicode(static_cast<uint8_t>(byte));
        if (code_point == '"' || code_point == '\\') {
            out += '\\';
            out += static_cast<char>(code_point);
        } else if (code_point == '<') {
            out += "\\x3C";
        } else {
            uint8_t utf8[4];
            int length = utf8_encode(code_point, utf8);
            out.append(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
        }
    }
    return out;
}

// The box-drawing glyphs' arms, B3h to DAh: four bytes a glyph (up, down,
// left, right; 0, 1 or 2). The page inflates them with the module, between
// the keyboard's table and the module.
std::string box_arms_bytes() {
    std::string out;
    for (const char* arms : box_arms) {
        for (int arm = 0; arm < 4; ++arm) out += static_cast<char>(arms[arm] - '0');
    }
    return out;
}

// The VGA palette as CSS colours, PC colour 0 to 15, with a space between.
std::string palette_string() {
    std::string out;
    for (const VgaRgb& rgb : vga_palette) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
        if (!out.empty()) out += ' ';
        out += colour;
    }
    return out;
}

// The attribute's fields: the foreground and background masks, the
// background's shift and the blink bit; then the attribute a prompt's
// field is drawn in. With a space between.
std::string attribute_fields_string() {
    return std::to_string(attr_foreground) + ' ' + std::to_string(attr_background) + ' ' +
           std::to_string(attr_background_shift) + ' ' + std::to_string(attr_blink) + ' ' +
           std::to_string(field_attr);
}

// The PC keyboard's codes for the page, two bytes (scan, character) a
// code, four codes (alone, Shift, Ctrl, Alt) a key: the named keys; the
// keypad's digits and point, each with Num Lock off and on; printable
// ASCII, the first code the character as typed. The page inflates it with
// the module, which it comes in front of.
std::string pc_keyboard_bytes() {
    std::string bytes;
    auto put = [&](Key code) {
        bytes += static_cast<char>(code.scan);
        bytes += static_cast<char>(code.character);
    };
    using namespace pc_keyboard;
    for (const Forms& forms : named_keys) {
        for (const Key& code : forms.form) put(code);
    }
    for (uint8_t digit = 0; digit <= keypad_point; ++digit) {
        for (bool num_lock : {false, true}) {
            for (int form = plain; form < form_count; ++form) put(keypad_key(digit, num_lock, static_cast<Form>(form)));
        }
    }
    for (uint8_t c = 0x20; c < 0x7F; ++c) {
        put({ascii_scans[c - 0x20], c});
        for (int form = shift; form < form_count; ++form) put(character_key(c, static_cast<Form>(form)));
    }
    return bytes;
}
// The main loop's keys (viewer/key_table.h) in their touch-bar order, a
// run of keys as one: the words of each, its scan codes, its buttons.
struct PageKey {
    int place;
    const char* name;
    const char* does;
    uint8_t first, last;
    const char* label;    // a run's prefix
    const char* browser;  // a run's prefix
    bool searches;
};

std::vector<PageKey> page_keys() {
    using namespace pc_key;
#define PAGINA_PAGE_KEY(scan, handler, name, does, place, label, browser, searches) \
    {place, name, does, scan, scan, label, browser, searches},
#define PAGINA_PAGE_RUN(first, last, handler, name, does, place, prefix, searches) \
    {place, name, does, first, last, prefix, prefix, searches},
    std::vector<PageKey> keys = {PAGINA_MAIN_KEYS(PAGINA_PAGE_KEY) PAGINA_MAIN_KEY_RUNS(PAGINA_PAGE_RUN)};
#undef PAGINA_PAGE_KEY
#undef PAGINA_PAGE_RUN
    std::sort(keys.begin(), keys.end(), [](const PageKey& a, const PageKey& b) { return a.place < b.place; });
    return keys;
}

// The page's speech-only key line: each key's name and what it does.
std::string key_line(const std::vector<PageKey>& keys) {
    std::string line;
    for (const PageKey& key : keys) {
        if (!line.empty()) line += "; ";
        line += std::string(key.name) + ' ' + key.does;
    }
    return line;
}

// The touch bar's buttons, three words each: the label, the browser's key
// the button presses and the key's name (the button's accessible name
// where it differs from the label). A run is a button for each of its keys.
std::string touch_bar(const std::vector<PageKey>& keys) {
    std::string bar;
    auto button = [&](const std::string& label, const std::string& browser, const std::string& name) {
        if (!bar.empty()) bar += ' ';
        bar += label + ' ' + browser + ' ' + name;
    };
    for (const PageKey& key : keys) {
        if (key.first == key.last) {
            button(key.label, key.browser, key.name);
            continue;
        }
        for (int number = 1; number <= key.last - key.first + 1; ++number) {
            const std::string n = std::to_string(number);
            button(key.label + n, key.browser + n, key.label + n);
        }
    }
    return bar;
}

// The scan codes of the keys that search at once, with a space between.
std::string search_scans(const std::vector<PageKey>& keys) {
    std::string scans;
    for (const PageKey& key : keys) {
        for (int scan = key.first; key.searches && scan <= key.last; ++scan) {
            if (!scans.empty()) scans += ' ';
            scans += std::to_string(scan);
        }
    }
    return scans;
}

// Whether the keys' words can go into the page as they are: no markup in
// the key line, no space, quote or backslash in a button's words.
bool plain_words(const std::vector<PageKey>& keys) {
    auto lacks = [](const char* text, const char* these) { return std::strpbrk(text, these) == nullptr; };
    return std::all_of(keys.begin(), keys.end(), [&](const PageKey& key) {
        return lacks(key.name, "<>&@ \"\\") && lacks(key.does, "<>&@") && lacks(key.label, " \"\\@") &&
               lacks(key.browser, " \"\\@");
    });
}

// The policy's sources for every element of the kind that carries no
// attributes (<style>, <script>): their contents' SHA-256 hashes.
std::string element_hashes(const std::string& page, const std::string& kind) {
    const std::string start = "<" + kind + ">", end = "</" + kind + ">";
    std::string sources;
    for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at)) {
        at += start.size();
        size_t stop = page.find(end, at);
        if (stop == std::string::npos) break;
        sources += " 'sha256-" + base64(sha256(page.substr(at, stop - at))) + "'";
        at = stop;
    }
    return sources;
}

// Replaces the one place of `marker` in text; false when it is not there
// exactly once.
bool replace_once(std::string& text, const std::string& marker, const std::string& value) {
    size_t at = text.find(marker);
    if (at == std::string::npos || text.find(marker, at + 1) != std::string::npos) return false;
    text.replace(at, marker.size(), value);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s TEMPLATE CSS JS MODULE OUTPUT\n", argv[0]);
        return 2;
    }
    std::string page, style, script, module;
    for (auto [path, target] : {std::pair{argv[1], &page}, {argv[2], &style}, {argv[3], &script}, {argv[4], &module}}) {
        if (!read_file(path, *target)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path);
            return 1;
        }
    }
    style = compact(style, "/*");
    if (!style.empty() && style.back() == '\n') style.pop_back();
    if (!replace_once(style, "@SCREEN_COLUMNS@", std::to_string(screen_columns))) {
        std::fprintf(stderr, "%s: the style lacks its place for the screen's columns\n", argv[0]);
        return 1;
    }
    script = squeezed_script(script);
    module = deflated(pc_keyboard_bytes() + box_arms_bytes() + module);
    if (module.empty()) {
        std::fprintf(stderr, "%s: cannot compress the module\n", argv[0]);
        return 1;
    }
    const std::vector<PageKey> keys = page_keys();
    if (!plain_words(keys)) {
        std::fprintf(stderr, "%s: a key's words hold markup, a quote or a space where they cannot\n", argv[0]);
        return 1;
    }
    if (!replace_once(page, "@KEYS@", key_line(keys))) {
        std::fprintf(stderr, "%s: the template lacks its place for the keys\n", argv[0]);
        return 1;
    }
    // The module last: the values before it hold no '@'.
    const std::pair<const char*, std::string> script_places[] = {
        {"@TOUCH_BAR@", touch_bar(keys)},
        {"@SEARCH_SCANS@", search_scans(keys)},
        {"@SCREEN_SIZE@", std::to_string(screen_rows) + " " + std::to_string(screen_columns)},
        {"@GLYPHS@", glyph_string()},
        {"@PALETTE@", palette_string()},
        {"@ATTRIBUTE_FIELDS@", attribute_fields_string()},
        {"@SLOT_LEAST@", std::to_string(slot_least_filling)},
        {"@MODULE@", base64(module)},
    };
    for (const auto& [marker, value] : script_places) {
        if (!replace_once(script, marker, value)) {
            std::fprintf(stderr, "%s: the script lacks its %s place\n", argv[0], marker);
            return 1;
        }
    }
    if (!replace_once(page, "@CSS@", style) || !replace_once(page, "@JS@", script)) {
        std::fprintf(stderr, "%s: the template lacks a place for the style or script\n", argv[0]);
        return 1;
    }
    // Nothing may be fetched, framed, submitted or run but the page's own
    // styles, script and module.
    const std::string policy = "default-src 'none'; style-src" + element_hashes(page, "style") + "; script-src" +
                               element_hashes(page, "script") +
                               " 'wasm-unsafe-eval'; base-uri 'none'; form-action 'none'";
    if (!replace_once(page, "@CSP@", policy)) {
        std::fprintf(stderr, "%s: the template lacks a place for the policy\n", argv[0]);
        return 1;
    }
    std::ofstream out(argv[5], std::ios::binary);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[5]);
        return 1;
    }
    return 0;
}
