// Makes the web viewer stub: the page template with its style, its script
// (the code page 437 glyphs, the shapes of the box-drawing glyphs, the PC's
// colours and the viewer's WebAssembly module, deflated, written into it) and a Content-Security-Policy that lets only that style, that
// script and that module run. The image builder later fills the title and
// the document image into a copy of it.
//
//   pagina-web-stub-maker TEMPLATE CSS JS MODULE.wasm OUTPUT
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "console/cp437.h"
#include "console/pc_colours.h"
#include "console/pc_keyboard.h"
#include "commands/field_editor.h"
#include "document/image_slot.h"
#include "tools/base64.h"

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

// The module as raw deflate data, which the page inflates with the
// browser's DecompressionStream; empty on failure.
std::string deflated(const std::string& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string{};
}

// SHA-256 (FIPS 180-4), for the policy's hashes of the inline style and
// script.
std::string sha256(const std::string& message) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string data = message;
    uint64_t bits = uint64_t{message.size()} * 8;
    data += static_cast<char>(0x80);
    while (data.size() % 64 != 56) data += '\0';
    for (int i = 7; i >= 0; --i) data += static_cast<char>(bits >> (8 * i) & 0xFF);
    auto rotate = [](uint32_t x, int n) { return x >> n | x << (32 - n); };
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(data.data() + block + 4 * static_cast<size_t>(i));
            w[i] = static_cast<uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        }
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 = hh + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    std::string digest;
    for (uint32_t word : h) {
        for (int i = 3; i >= 0; --i) digest += static_cast<char>(word >> (8 * i) & 0xFF);
    }
    return digest;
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
// The script's spaces that part no two words: those next to a
// punctuation character, outside string, template and regular expression
// literals, which are copied as they stand; a comment at a line's end goes.
// Lines stay lines, so no statement runs into the next.
class ScriptSqueezer {
public:
    explicit ScriptSqueezer(const std::string& line) : in(line) {}

    std::string squeezed() {
        while (at < in.size()) {
            char c = in[at];
            if (c == '/' && at + 1 < in.size() && in[at + 1] == '/') break;
            if (c == '"' || c == '\'') {
                copy_quoted(c);
            } else if (c == '`') {
                copy_template();
            } else if (c == '/' && regex_may_start()) {
                copy_regex();
            } else if (c == ' ') {
                ++at;
                if (!parts_punctuation()) out += ' ';
            } else {
                out += c;
                ++at;
            }
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

private:
    static bool is_punctuation(char c) {
        return c != 0 && std::strchr("{}()[];,=<>+-*/%&|?:!.^~", c) != nullptr;
    }
    char last() const { return out.empty() ? '\0' : out.back(); }
    // A space between two signs that would make another when joined (a - -b,
    // a + +b) stays.
    bool parts_punctuation() const {
        char next = at < in.size() ? in[at] : '\0';
        if ((last() == '+' || last() == '-' || last() == '/') && next == last()) return false;
        return out.empty() || next == '\0' || is_punctuation(last()) || is_punctuation(next);
    }
    bool regex_may_start() const { return out.empty() || std::strchr("(,=:[!&|?{};", last()) != nullptr; }
    void copy_quoted(char quote) {
        out += in[at++];
        while (at < in.size() && in[at] != quote) {
            if (in[at] == '\\' && at + 1 < in.size()) out += in[at++];
            out += in[at++];
        }
        if (at < in.size()) out += in[at++];
    }
    void copy_regex() {
        bool in_class = false;
        out += in[at++];
        while (at < in.size() && (in_class || in[at] != '/')) {
            if (in[at] == '\\' && at + 1 < in.size()) out += in[at++];
            if (in[at] == '[') in_class = true;
            if (in[at] == ']') in_class = false;
            out += in[at++];
        }
        if (at < in.size()) out += in[at++];
    }
    // A template literal with its ${...} places, which may hold strings and
    // templates of their own.
    void copy_template() {
        out += in[at++];
        while (at < in.size() && in[at] != '`') {
            if (in[at] == '\\' && at + 1 < in.size()) {
                out += in[at++];
                out += in[at++];
            } else if (in[at] == '$' && at + 1 < in.size() && in[at + 1] == '{') {
                copy_placeholder();
            } else {
                out += in[at++];
            }
        }
        if (at < in.size()) out += in[at++];
    }
    void copy_placeholder() {
        int depth = 0;
        do {
            char c = in[at];
            if (c == '"' || c == '\'') {
                copy_quoted(c);
                continue;
            }
            if (c == '`') {
                copy_template();
                continue;
            }
            if (c == '{') ++depth;
            if (c == '}') --depth;
            out += c;
            ++at;
        } while (at < in.size() && depth > 0);
    }

    const std::string& in;
    std::string out;
    size_t at = 0;
};

// Comment lines, indentation and empty lines go; every line's statement
// stays on a line of its own.
std::string compact(const std::string& source, const char* comment) {
    std::string out;
    size_t at = 0;
    while (at < source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(at, end - at);
        at = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (line.rfind(comment, 0) == 0) continue;
        out += line;
        out += '\n';
    }
    return out;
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
    script = compact(script, "//");
    std::string squeezed;
    for (size_t at = 0, end; at < script.size(); at = end + 1) {
        end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        squeezed += ScriptSqueezer(script.substr(at, end - at)).squeezed();
        // A line that ends where no statement can is joined to the next.
        if (squeezed.empty() || !std::strchr("{;,([", squeezed.back())) squeezed += '\n';
    }
    script = squeezed;
    module = deflated(pc_keyboard_bytes() + box_arms_bytes() + module);
    if (module.empty()) {
        std::fprintf(stderr, "%s: cannot compress the module\n", argv[0]);
        return 1;
    }
    // The module last: the values before it hold no '@'.
    const std::pair<const char*, std::string> script_places[] = {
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
