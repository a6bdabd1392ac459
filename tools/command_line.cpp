/*
 * Turns the program's arguments into a CommandLine and refuses combinations that contradict each
 * other. Each option word is tried against the output kinds' own options first, then against a
 * table whose rows hold the function that stores the value. Since options may come in any order,
 * most conflicts wait for check_command_line, which needs the fully parsed line. The table and the
 * kinds also give the help text and the suggestions for mistyped names, so a new row shows up
 * there without further work. A refusal goes through fail, which throws.
 */
#include "tools/command_line.h"

#include <algorithm>

#include "tools/build_failure.h"
#include "tools/build_messages.h"

namespace {
unsigned parse_tabs(const std::string& text) {
    // Digits only, so a sign or a space is refused, and at most three of them, so std::stoul can't
    // overflow.
    bool digits = !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
    // Malformed text becomes 81, just past the range, so the one test below refuses both cases:
    // "80" and "080" pass, "81", "1000" and "-1" fail.
    unsigned value = digits ? static_cast<unsigned>(std::stoul(text)) : 81;
    if (value > 80) fail("--tabs takes a number from 0 to 80, not '" + text + "'");
    return value;
}

// One command-line option: its names, the name of its value (none for a
// flag), its help and what it sets. A heading row has only the help text;
// the rows of output_kinds give their options where a row lists them.
struct Option {
    // A row whose list is not none stands for several help rows made from output_kinds(). Its
    // other fields are null, so code that walks the table must look at the list before it reads
    // the help.
    enum List { none, kind_options, stub_options };
    const char* short_name;
    const char* long_name;
    // Null marks a flag: the parser then refuses "--opt=VALUE" and leaves the next word alone.
    const char* value_name;
    const char* help;  // lines after the first are indented below it
    // Null in rows without a long name, which find_option never returns. A flag's function gets an
    // empty string and ignores it.
    void (*apply)(CommandLine& line, const std::string& value);
    List list = none;
};

// The help prints the rows in this order, so a heading has to stand right before its options.
// Giving an option with a value twice stores it twice and the last one stays: "--tabs 4 --tabs 2"
// leaves 2.
const Option options[] = {
    {nullptr, nullptr, nullptr, "Output:", nullptr},
    {"-o", "--output", "FILE",
     "write a viewer of the kind FILE's name gives: .html or\n.htm a web page, .com a DOS program, .exe a Windows\n"
     "program (in any case), any other name a terminal program;\nan option below chooses the kind whatever the name",
     [](CommandLine& l, const std::string& v) { l.output = v; }},
    {nullptr, "--image", "FILE", "write the bare document image",
     [](CommandLine& l, const std::string& v) { l.image_output = v; }},
    {nullptr, nullptr, nullptr, nullptr, nullptr, Option::kind_options},
    {nullptr, "--title", "TEXT",
     "the HTML page's title (UTF-8); the banner's text by\ndefault, or the source's file name when there is none",
     [](CommandLine& l, const std::string& v) { l.title = v; }},
    {nullptr, "--view", nullptr,
     "show the viewer in this terminal at once, writing nothing;\nthe exit status is the viewer's",
     [](CommandLine& l, const std::string&) { l.view = true; }},
    {nullptr, "--watch", nullptr,
     "with --view: show the document again at every save of the\nsource or banner file, at the line on top; with -o or\n"
     "--image: write them again at every save, until Ctrl+C",
     [](CommandLine& l, const std::string&) { l.watch = true; }},
    {nullptr, "--check", nullptr, "check the source only; write nothing",
     [](CommandLine& l, const std::string&) { l.check = true; }},
    {nullptr, "--stats", nullptr, "print the document's figures on standard output",
     [](CommandLine& l, const std::string&) { l.stats = true; }},
    {nullptr, nullptr, nullptr, "Banner (the header row, 78 characters at most):", nullptr},
    {nullptr, "--banner", "TEXT", "the banner's text",
     [](CommandLine& l, const std::string& v) { l.banner_text = v; }},
    {nullptr, "--banner-file", "FILE", "the banner's text from FILE: one line (a final line end\nis dropped)",
     [](CommandLine& l, const std::string& v) { l.banner_file = v; }},
    {nullptr, nullptr, nullptr, "Source:", nullptr},
    {nullptr, "--utf8", nullptr, "the source (and the banner) is UTF-8; convert it to code\npage 437",
     [](CommandLine& l, const std::string&) { l.build.utf8 = true; }},
    {nullptr, "--tabs", "N", "tab stops every N cells (default 8); 0 keeps tabs as bytes",
     [](CommandLine& l, const std::string& v) { l.build.tab_size = parse_tabs(v); }},
    {nullptr, "--keep-controls", nullptr, "keep the source's control characters as their code page\n437 glyphs",
     [](CommandLine& l, const std::string&) { l.build.keep_controls = true; }},
    {nullptr, "--werror", nullptr, "treat warnings as errors",
     [](CommandLine& l, const std::string&) { l.build.warnings_are_errors = true; }},
    {nullptr, nullptr, nullptr, "Stubs:", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, Option::stub_options},
    {nullptr, nullptr, nullptr, "", nullptr},
    {"-h", "--help", nullptr, "show this help", [](CommandLine& l, const std::string&) { l.help = true; }},
    {nullptr, "--version", nullptr, "show the version (" PAGINA_VERSION ")",
     [](CommandLine& l, const std::string&) { l.version = true; }},
};

const char usage_head[] =
    "Usage: pagina-build [OPTIONS] SOURCE -o OUTPUT\n"
    "       pagina-build [OPTIONS] SOURCE --image FILE\n"
    "       pagina-build [OPTIONS] SOURCE --view\n"
    "       pagina-build [OPTIONS] SOURCE --check\n"
    "Makes a self-contained viewer for the document in SOURCE. '-' as SOURCE reads\n"
    "standard input; '-' as OUTPUT or FILE writes standard output.\n";

const char usage_tail[] =
    "\n"
    "Messages read FILE:LINE:COLUMN: error|warning: text. The exit status is 0 on\n"
    "success and 1 on any error; on an error no output file is written.\n";

// One option's lines of the help.
std::string help_row(const char* short_name, const std::string& long_name, const char* value_name,
                     const std::string& text) {
    // The names are padded to this width: "  -o, --output FILE" has 19 characters and gets 4
    // spaces. "      --banner-file FILE" has 24, so it gets two spaces and its first help line
    // starts further right than the rest.
    constexpr size_t help_column = 23;
    std::string names = std::string("  ") + (short_name ? short_name + std::string(", ") : "    ") + long_name +
                        (value_name ? std::string(" ") + value_name : "");
    names += names.size() < help_column ? std::string(help_column - names.size(), ' ') : "  ";
    std::string help = text;
    // The insertion shifts the text, so the next search starts after the line break and its 23 new
    // spaces, at the first character of the line just indented.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + help_column + 1)) {
        help.insert(at + 1, help_column, ' ');
    }
    return names + help + "\n";
}

// Gives one help row per output kind, for either its own option or its stub option, so the table
// needs no change when a kind is added.
std::string kind_rows(Option::List list) {
    std::string out;
    for (const OutputKind& kind : output_kinds()) {
        if (list == Option::kind_options) out += help_row(nullptr, kind.option, nullptr, kind.option_help);
        if (list == Option::stub_options) {
            out += help_row(nullptr, kind.stub_option, "PATH", std::string("the ") + kind.what + " stub to copy");
        }
    }
    return out;
}

const Option* find_option(const std::string& name) {
    for (const Option& option : options) {
        // The test of long_name comes first because heading and list rows have null there, and a
        // std::string must not be compared with a null pointer. Names match exactly, case
        // included.
        if (option.long_name && (name == option.long_name || (option.short_name && name == option.short_name))) {
            return &option;
        }
    }
    return nullptr;
}

// Every long option's name: the table's and the kinds' own.
std::vector<std::string> long_option_names() {
    std::vector<std::string> names;
    for (const Option& option : options) {
        if (option.long_name) names.push_back(option.long_name);
    }
    for (const OutputKind& kind : output_kinds()) {
        names.push_back(kind.option);
        names.push_back(kind.stub_option);
    }
    return names;
}

// The edits (a letter added, dropped, changed, or two side by side
// swapped) that make one name the other, in any case.
size_t edits_between(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    // d[i][j] is the number of edits between the first i characters of a and the first j of b. Row
    // and column 0 compare with an empty text, which takes one edit per character.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbours swapped count as one edit instead of two changes, so "--wacth" is 1
            // away from "--watch".
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The option a mistyped name most likely meant: the nearest long name, if
// it is near enough (one edit in a short name, up to a third of a long
// one); empty when none is.
std::string nearest_option(const std::string& name) {
    std::string nearest;
    size_t best = 0;
    for (const std::string& candidate : long_option_names()) {
        size_t edits = edits_between(name, candidate);
        // The first candidate is taken whatever its distance, as best starts at 0 and would
        // otherwise beat them all. After that only a smaller distance wins, so on a tie the
        // earlier name stays, the table's before the kinds'.
        if (nearest.empty() || edits < best) {
            nearest = candidate;
            best = edits;
        }
    }
    // The two leading dashes don't count as letters. "--tabs" has 4, which allows 1 edit;
    // "--keep-controls" has 13, which allows 4.
    size_t letters = nearest.size() - 2;
    return best <= std::max<size_t>(1, letters / 3) ? nearest : std::string();
}

[[noreturn]] void unknown_option(const std::string& name) {
    std::string nearest = nearest_option(name);
    if (nearest.empty()) fail("unknown option '" + name + "' (see --help)");
    fail("unknown option '" + name + "'; did you mean " + nearest + "? (see --help)");
}

void choose_kind(CommandLine& line, const OutputKind& kind) {
    // Repeating the same kind's option is accepted; only two different kinds clash. Kinds are told
    // apart by address.
    if (line.chosen_kind && line.chosen_kind != &kind) {
        fail(std::string(line.chosen_kind->option) + " and " + kind.option +
             " make different viewers; give one of them");
    }
    line.chosen_kind = &kind;
}

// A kind's option or stub option: true when `name` is one.
bool apply_kind_option(CommandLine& line, const std::string& name, const std::optional<std::string>& value,
                       int argc, char** argv, int& i) {
    for (const OutputKind& kind : output_kinds()) {
        if (name == kind.option) {
            if (value) fail("option " + name + " takes no value");
            choose_kind(line, kind);
            return true;
        }
        if (name == kind.stub_option) {
            // A value written with "=" wins; otherwise the next word is the value, even when it
            // starts with a dash.
            if (!value && i + 1 >= argc) fail("option " + name + " needs a value");
            // i is the parser's own loop counter, so moving it here keeps the value from being
            // read again as a source. The slot is the one read_stub and files_read look in.
            line.stubs[index_of(kind)] = value ? *value : argv[++i];
            return true;
        }
    }
    return false;
}

// Joins the kind's extensions with " or " for the warning about a name that belongs to another
// kind.
std::string extension_list(const OutputKind& kind) {
    std::string out;
    for (const std::string& named : extensions_of(kind)) {
        out += std::string(out.empty() ? "" : " or ") + named;
    }
    return out;
}
}  // namespace

// An option that chooses the kind comes before the output's name, and the name before the default.
// "-" is standard output and says nothing about the kind, so it isn't looked up.
const OutputKind& CommandLine::kind() const {
    if (chosen_kind) return *chosen_kind;
    const OutputKind* named = output && *output != "-" ? kind_named_by(*output) : nullptr;
    return named ? *named : default_kind();
}

std::string usage_text() {
    std::string out = usage_head;
    for (const Option& option : options) {
        // List rows have neither a long name nor a help text, so they must be caught before the
        // heading branch, which would read the null help.
        if (option.list != Option::none) {
            out += kind_rows(option.list);
        } else if (!option.long_name) {
            // The row with an empty help text gives just a blank line, which sets the last options
            // apart.
            out += std::string("\n") + option.help + (*option.help ? "\n" : "");
        } else {
            out += help_row(option.short_name, option.long_name, option.value_name, option.help);
        }
    }
    return out + usage_tail;
}

// Options are written "--opt VALUE" or "--opt=VALUE"; "-" alone is a
// source, and after "--" every word is one.
CommandLine parse_command_line(int argc, char** argv) {
    CommandLine line;
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The test for an empty word guards arg[0]. Such a word counts as a source but leaves
        // line.source empty, so check_command_line reports that none was given.
        if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
            if (!line.source.empty()) fail("more than one source given ('" + line.source + "' and '" + arg + "')");
            line.source = arg;
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        std::optional<std::string> inline_value;
        size_t equals = arg.find('=');
        // Only words starting with "--" are split, at the first "=": "--title=a=b" gives "a=b",
        // and "--title=" gives an empty value, which is not the same as none. "-o=x" stays whole
        // and ends as an unknown option.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            inline_value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        // Besides storing the option, this may move i past a stub's path.
        if (apply_kind_option(line, arg, inline_value, argc, argv, i)) continue;
        const Option* option = find_option(arg);
        if (!option) unknown_option(arg);
        std::string value;
        if (option->value_name) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                fail("option " + arg + " needs a value");
            }
        } else if (inline_value) {
            fail("option " + arg + " takes no value");
        }
        option->apply(line, value);
    }
    return line;
}

void check_command_line(const CommandLine& line) {
    if (line.source.empty()) fail("no source given (see --help)");
    if (line.watch && !line.view && !line.output && !line.image_output) {
        fail("--watch shows or writes again at every save; give it --view, -o OUTPUT or --image FILE");
    }
    if (line.watch && line.source == "-") fail("--watch watches a source file; standard input ('-') can't be watched");
    // An option that wasn't given is an empty optional, which never equals "-", so no separate
    // test is needed.
    if (line.watch && (line.output == "-" || line.image_output == "-")) {
        fail("--watch writes its outputs again at every save; write them to files, not to standard output");
    }
    if (line.output && line.output->empty()) fail("the name given with -o is empty");
    if (line.image_output && line.image_output->empty()) fail("the name given with --image is empty");
    if (line.banner_file && line.banner_file->empty()) fail("the name given with --banner-file is empty");
    // One of these is enough; --stats alone also counts as something to do.
    if (!line.output && !line.image_output && !line.check && !line.stats && !line.view) {
        fail("nothing to do: give -o OUTPUT, --image FILE, --view or --check (see --help)");
    }
    if (line.view && (line.output || line.image_output || line.check)) {
        fail("--view shows the terminal viewer and writes nothing; it takes no -o, --image or --check");
    }
    // The default kind's own option agrees with --view and passes.
    if (line.view && line.chosen_kind && line.chosen_kind != &default_kind()) {
        fail(std::string("--view shows the terminal viewer; it takes no ") + line.chosen_kind->option);
    }
    if (line.check && (line.output || line.image_output)) fail("--check writes nothing; it takes no -o or --image");
    // kind() weighs both the chosen option and the output's name, so an option for another kind
    // makes --title fail even when the name is that of a web page.
    if (line.title && !line.kind().takes_title) {
        fail("--title is the title of an HTML page; it needs --html (or an output named .html)");
    }
    if (line.banner_text && line.banner_file) fail("give the banner with --banner or with --banner-file, not both");
    if (line.stats && (line.output == "-" || line.image_output == "-")) {
        fail("--stats prints on standard output, where an output goes; write the output to a file");
    }
    const OutputKind* named = line.output ? kind_named_by(*line.output) : nullptr;
    // A name that belongs to no kind passes without a word; only one that belongs to a different
    // kind is worth a warning. This comes last, so a command line refused above prints no warning
    // first. With --werror, warn throws instead.
    if (line.chosen_kind && line.output && named != line.chosen_kind && named) {
        warn(std::string(line.chosen_kind->option) + " writes a " + line.chosen_kind->what + ", but the name '" +
                 *line.output + "' is that of a " + named->what + " (" + extension_list(*named) +
                 "); the option wins",
             line.build.warnings_are_errors);
    }
}
