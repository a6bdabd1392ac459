// The web page's key translation against the PC keyboard table of key
// cases, in node: the page's own script (its key part, and the table the
// stub maker packed with the module) is taken from a shipped page and given
// the keyboard event a browser on a US layout delivers for each key.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "run_command.h"
#include "support/pc_key_cases.h"

namespace {
using pagina_test::PcKeyCase;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The script's statements from the one that starts with `from` to the one
// that starts with `to` (the stub maker joins lines, so statements are found
// where they start, not by lines); "" when either is missing.
std::string statements_between(const std::string& script, const std::string& from, const std::string& to) {
    const size_t start = script.find(from);
    const size_t end = start == std::string::npos ? start : script.find(to, start + 1);
    if (start == std::string::npos || end == std::string::npos) return "";
    return script.substr(start, end - start) + "\n";
}

const char* const named_keys[] = {"ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft", "Home", "End", "PageUp",
                                  "PageDown", "Insert", "Delete", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
                                  "F8", "F9", "F10", "F11", "F12", "Tab", "Enter", "Backspace", "Escape"};

struct Event {
    std::string code, key;
};

// The code (the key's place) and key (what it types) of a browser's
// keydown event for a case; code "" for a key the table cannot show.
Event browser_event(const PcKeyCase& c) {
    using namespace pc_keyboard;
    if (c.kind == PcKeyCase::named) {
        switch (c.key) {
            case Named::space: return {"Space", " "};
            case Named::keypad_star: return {"NumpadMultiply", "*"};
            case Named::keypad_minus: return {"NumpadSubtract", "-"};
            case Named::keypad_plus: return {"NumpadAdd", "+"};
            case Named::keypad_slash: return {"NumpadDivide", "/"};
            case Named::keypad_enter: return {"NumpadEnter", "Enter"};
            default: break;
        }
        if (c.key >= sizeof named_keys / sizeof named_keys[0]) return {};
        const std::string name = named_keys[c.key];
        return {name, name};
    }
    if (c.kind == PcKeyCase::keypad) {
        constexpr const char* movements[11] = {"Insert", "End", "ArrowDown", "PageDown", "ArrowLeft", "Clear",
                                               "ArrowRight", "Home", "ArrowUp", "PageUp", "Delete"};
        const bool point = c.key == keypad_point;
        const std::string code = point ? "NumpadDecimal" : "Numpad" + std::to_string(c.key);
        // Shift turns Num Lock round for the keypad, as the system does.
        const bool digit = c.num_lock != (c.form == shift);
        return {code, digit ? std::string(1, point ? '.' : static_cast<char>('0' + c.key)) : movements[c.key]};
    }
    const char base = static_cast<char>(c.key);
    std::string code;
    if (base >= 'a' && base <= 'z') code = std::string("Key") + static_cast<char>(base - 'a' + 'A');
    if (base >= '0' && base <= '9') code = std::string("Digit") + base;
    constexpr struct {
        char c;
        const char* code;
    } symbols[] = {{';', "Semicolon"}, {'=', "Equal"},     {',', "Comma"},     {'-', "Minus"},
                   {'.', "Period"},    {'/', "Slash"},     {'`', "Backquote"}, {'[', "BracketLeft"},
                   {'\\', "Backslash"}, {']', "BracketRight"}, {'\'', "Quote"}};
    for (const auto& s : symbols) {
        if (s.c == base) code = s.code;
    }
    const char typed = c.form == shift ? static_cast<char>(c.character) : base;
    return {code, std::string(1, typed)};
}

TEST(WebKeys, GivesWhatTheBiosGivesForEveryKey) {
    const std::string page = read_text(std::string(PAGINA_WEB_PAGES) + "/PAGINA1.html");
    ASSERT_FALSE(page.empty()) << "no shipped page in " << PAGINA_WEB_PAGES;
    const std::string glyphs = statements_between(page, "const GLYPHS", "const ");
    const std::string packed = statements_between(page, "const MODULE", "const ");
    // The page's state is declared first, its keyboard table among it.
    const std::string keys = "let PC_KEYBOARD = null;\n" + statements_between(page, "const pcCode", "function onKey(");
    ASSERT_FALSE(glyphs.empty()) << "the page's script has no glyph table";
    ASSERT_FALSE(packed.empty()) << "the page's script has no packed module";
    ASSERT_FALSE(keys.empty()) << "the page's script has no key table";

    std::string events = "[";
    std::vector<const PcKeyCase*> checked;
    for (const PcKeyCase& c : pagina_test::pc_key_cases()) {
        const Event e = browser_event(c);
        if (e.code.empty()) continue;
        checked.push_back(&c);
        // Codes are names of letters and digits; a typed key its code point.
        const std::string key = e.key.size() == 1 ? "String.fromCharCode(" + std::to_string(e.key[0]) + ")"
                                                   : "\"" + e.key + "\"";
        events += std::string(events.size() > 1 ? "," : "") + "{code:\"" + e.code + "\",key:" + key +
                  ",shiftKey:" + (c.form == pc_keyboard::shift ? "true" : "false") +
                  ",ctrlKey:" + (c.form == pc_keyboard::ctrl ? "true" : "false") +
                  ",altKey:" + (c.form == pc_keyboard::alt ? "true" : "false") + "}";
    }
    events += "]";
    const std::string program =
        "\"use strict\";\n" + glyphs + packed + keys +
        "readKeyboard(require(\"node:zlib\").inflateRawSync(Buffer.from(MODULE, \"base64\")).subarray(0, KEYBOARD_BYTES));\n"
        "for (const e of " + events + ") {\n"
        "  e.metaKey = false; e.isComposing = false; e.getModifierState = () => false;\n"
        "  console.log(pcKey(e));\n"
        "}\n";
    TempDir dir;
    write_whole_file(dir.file("keys.js"), program);
    const CommandResult run = run_command({PAGINA_NODE, dir.file("keys.js")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::istringstream results(run.out);
    for (const PcKeyCase* c : checked) {
        SCOPED_TRACE(c->name);
        int code = 0;
        ASSERT_TRUE(static_cast<bool>(results >> code)) << "node gave too few results";
        ASSERT_EQ(code >= 0, c->has_key) << "code " << code;
        if (!c->has_key) continue;
        EXPECT_EQ(code >> 8, c->scan);
        EXPECT_EQ(code & 0xFF, c->character);
    }
}
}  // namespace
