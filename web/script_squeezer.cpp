/*
 * Shrinks script text in two passes: compact drops blank lines, indentation and whole-line
 * comments, then each line left goes through a ScriptSqueezer of its own. The squeezer moves one
 * index through the line and appends to one output string, whose last character helps decide what
 * a space or a slash means. No state passes between lines, so a literal must open and close on one
 * line.
 */
#include "web/script_squeezer.h"

#include <cstring>

// The script's spaces that part no two words: those next to a
// punctuation character, outside string, template and regular expression
// literals, which are copied as they stand; a comment at a line's end goes.
// Lines stay lines, so no statement runs into the next.
namespace {
class ScriptSqueezer {
public:
    explicit ScriptSqueezer(const std::string& line) : in(line) {}

    std::string squeezed() {
        while (at < in.size()) {
            char c = in[at];
            // The copy functions move past a whole literal at once, so a double slash inside a
            // string never reaches this test.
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
        // In "a - -b" the first space goes, as the minus is punctuation; the second stands between
        // two minus signs and stays, giving "a- -b". Two slashes joined would start a comment.
        if ((last() == '+' || last() == '-' || last() == '/') && next == last()) return false;
        return out.empty() || next == '\0' || is_punctuation(last()) || is_punctuation(next);
    }
    // A slash after an operator or an opening bracket starts a literal; after a name, a digit, ")"
    // or "]" it divides. In "x = /a b/" the space after "=" is already dropped, so last() is "=".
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
        // A slash inside [...] does not end the expression, so /[/ ]/ is copied whole.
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
    // From its "$" to the brace that closes its "{".
    void copy_placeholder() {
        out += in[at++];
        int depth = 0;
        // The body must run before the test: depth starts at 0 and the opening brace, read first,
        // takes it to 1. Strings and templates are copied whole, so a brace inside them is not
        // counted.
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

}  // namespace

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

std::string squeezed_line(const std::string& line) {
    return ScriptSqueezer(line).squeezed();
}

std::string squeezed_script(const std::string& script) {
    std::string lines = compact(script, "//"), squeezed;
    for (size_t at = 0, end; at < lines.size(); at = end + 1) {
        end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        squeezed += squeezed_line(lines.substr(at, end - at));
        // A line ending in one of these takes the next one directly: "a = 1;" and "b()" become
        // "a=1;b()". After other endings the newline stays, since it may be what ends the
        // statement.
        if (squeezed.empty() || !std::strchr("{;,([", squeezed.back())) squeezed += '\n';
    }
    return squeezed;
}
