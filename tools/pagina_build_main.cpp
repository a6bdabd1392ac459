// pagina-build: makes a document viewer, or the bare document image, from an
// author's text.
//
// Every failure is reported one way: the step that meets it throws a
// Failure with its message, main prints "pagina-build: error: MESSAGE" and
// exits with 1. Outputs not yet put in place are removed as the Failure
// unwinds. Problems in a source or banner are printed as FILE:LINE:COLUMN
// messages first; the Failure that follows them carries no text of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/atomic_file.h"
#include "tools/image_builder.h"
#include "tools/image_check.h"
#include "tools/stub_locator.h"
#include "tools/viewer_file.h"
#include "tools/viewer_output.h"
#include "tools/web_page.h"

#ifndef PAGINA_BUILD_TREE_STUB
#define PAGINA_BUILD_TREE_STUB ""
#endif
#ifndef PAGINA_BUILD_TREE_DOS_STUB
#define PAGINA_BUILD_TREE_DOS_STUB ""
#endif
#ifndef PAGINA_BUILD_TREE_WEB_STUB
#define PAGINA_BUILD_TREE_WEB_STUB ""
#endif
#ifndef PAGINA_BUILD_TREE_WINDOWS_STUB
#define PAGINA_BUILD_TREE_WINDOWS_STUB ""
#endif
#ifndef PAGINA_BUILD_TREE_BUILDER
#define PAGINA_BUILD_TREE_BUILDER ""
#endif
#ifndef PAGINA_VERSION
#define PAGINA_VERSION "1.0"
#endif

namespace {
const char* const program_name = "pagina-build";

// Why the builder stops. An empty text: the messages were printed already.
struct Failure {
    std::string text;
};

[[noreturn]] void fail(std::string text) { throw Failure{std::move(text)}; }

struct CommandLine {
    std::string source;
    std::string output;
    std::string image_output;
    std::optional<std::string> banner_text;
    std::string banner_file;
    std::string stub;
    std::string dos_stub;
    std::string web_stub;
    std::string windows_stub;
    std::optional<std::string> title;
    bool html = false;
    bool windows = false;
    bool dos = false;
    bool view = false;
    bool check = false;
    bool stats = false;
    bool help = false;
    bool version = false;
    BuildOptions build;
};

unsigned parse_tabs(const std::string& text) {
    bool digits = !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
    unsigned value = digits ? static_cast<unsigned>(std::stoul(text)) : 81;
    if (value > 80) fail("--tabs takes a number from 0 to 80, not '" + text + "'");
    return value;
}

// One command-line option: its names, the name of its value (none for a
// flag), its help and what it sets. A heading row has only the help text.
struct Option {
    const char* short_name;
    const char* long_name;
    const char* value_name;
    const char* help;  // lines after the first are indented below it
    void (*apply)(CommandLine& line, const std::string& value);
};

const Option options[] = {
    {nullptr, nullptr, nullptr, "Output:", nullptr},
    {"-o", "--output", "FILE", "write a terminal viewer (a DOS .COM program with --dos,\nan HTML page with --html, a Windows .EXE with --windows)",
     [](CommandLine& l, const std::string& v) { l.output = v; }},
    {nullptr, "--image", "FILE", "write the bare document image",
     [](CommandLine& l, const std::string& v) { l.image_output = v; }},
    {nullptr, "--dos", nullptr,
     "-o writes a DOS viewer; locations are written for where\nthe image lies in the DOS program",
     [](CommandLine& l, const std::string&) { l.dos = true; }},
    {nullptr, "--html", nullptr, "-o writes one self-contained HTML page (the web viewer)",
     [](CommandLine& l, const std::string&) { l.html = true; }},
    {nullptr, "--windows", nullptr, "-o writes a Windows console viewer (x86-64 .EXE)",
     [](CommandLine& l, const std::string&) { l.windows = true; }},
    {nullptr, "--title", "TEXT", "the HTML page's title (UTF-8); the banner's text by default",
     [](CommandLine& l, const std::string& v) { l.title = v; }},
    {nullptr, "--view", nullptr,
     "show the viewer in this terminal at once, writing nothing;\nthe exit status is the viewer's",
     [](CommandLine& l, const std::string&) { l.view = true; }},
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
    {nullptr, "--utf8", nullptr, "the source is UTF-8; convert it to code page 437",
     [](CommandLine& l, const std::string&) { l.build.utf8 = true; }},
    {nullptr, "--tabs", "N", "tab stops every N cells (default 8); 0 keeps tabs as bytes",
     [](CommandLine& l, const std::string& v) { l.build.tab_size = parse_tabs(v); }},
    {nullptr, "--keep-controls", nullptr, "keep control characters as their code page 437 glyphs",
     [](CommandLine& l, const std::string&) { l.build.keep_controls = true; }},
    {nullptr, "--werror", nullptr, "treat warnings as errors",
     [](CommandLine& l, const std::string&) { l.build.warnings_are_errors = true; }},
    {nullptr, nullptr, nullptr, "Stubs:", nullptr},
    {nullptr, "--stub", "PATH", "the terminal viewer stub to copy",
     [](CommandLine& l, const std::string& v) { l.stub = v; }},
    {nullptr, "--dos-stub", "PATH", "the DOS viewer stub to copy",
     [](CommandLine& l, const std::string& v) { l.dos_stub = v; }},
    {nullptr, "--web-stub", "PATH", "the web viewer stub to copy",
     [](CommandLine& l, const std::string& v) { l.web_stub = v; }},
    {nullptr, "--windows-stub", "PATH", "the Windows viewer stub to copy",
     [](CommandLine& l, const std::string& v) { l.windows_stub = v; }},
    {nullptr, nullptr, nullptr, "", nullptr},
    {"-h", "--help", nullptr, "show this help", [](CommandLine& l, const std::string&) { l.help = true; }},
    {nullptr, "--version", nullptr, "show the version",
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

// The help: the usage, then one line (or more) per option of the table.
std::string usage_text() {
    constexpr size_t help_column = 23;
    std::string out = usage_head;
    for (const Option& option : options) {
        if (!option.long_name) {
            out += std::string("\n") + option.help + (*option.help ? "\n" : "");
            continue;
        }
        std::string names = std::string("  ") + (option.short_name ? option.short_name + std::string(", ") : "    ") +
                            option.long_name + (option.value_name ? std::string(" ") + option.value_name : "");
        names += names.size() < help_column ? std::string(help_column - names.size(), ' ')
                                            : "  ";
        std::string help = option.help;
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + help_column + 1)) {
            help.insert(at + 1, help_column, ' ');
        }
        out += names + help + "\n";
    }
    return out + usage_tail;
}

const Option* find_option(const std::string& name) {
    for (const Option& option : options) {
        if (option.long_name && (name == option.long_name || (option.short_name && name == option.short_name))) {
            return &option;
        }
    }
    return nullptr;
}

// Options are written "--opt VALUE" or "--opt=VALUE"; "-" alone is a
// source, and after "--" every word is one.
CommandLine parse_command_line(int argc, char** argv) {
    CommandLine line;
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            inline_value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        const Option* option = find_option(arg);
        if (!option) fail("unknown option '" + arg + "' (see --help)");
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
    if (line.output.empty() && line.image_output.empty() && !line.check && !line.stats && !line.view) {
        fail("nothing to do: give -o OUTPUT, --image FILE, --view or --check (see --help)");
    }
    if (line.view && (!line.output.empty() || !line.image_output.empty() || line.check || line.dos || line.html)) {
        fail("--view shows the terminal viewer and writes nothing; it takes no -o, --image, --check, --dos or --html");
    }
    if (line.view && line.windows) fail("--view shows the terminal viewer; it takes no --windows");
    if (line.check && (!line.output.empty() || !line.image_output.empty())) {
        fail("--check writes nothing; it takes no -o or --image");
    }
    if (line.html && line.dos) fail("--html and --dos make different viewers; give one of them");
    if (line.windows && (line.dos || line.html)) {
        fail(std::string("--windows and ") + (line.dos ? "--dos" : "--html") + " make different viewers; give one of them");
    }
    if (line.title && !line.html) fail("--title is the title of an HTML page; it needs --html");
    if (line.banner_text && !line.banner_file.empty()) {
        fail("give the banner with --banner or with --banner-file, not both");
    }
    if (line.stats && (line.output == "-" || line.image_output == "-")) {
        fail("--stats prints on standard output, where an output goes; write the output to a file");
    }
}

// The messages printed so far, shown again after a preview.
std::vector<std::string> printed_messages;

void print_message(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    printed_messages.push_back(text);
}

// Prints a source's or banner's messages, and how many warnings past the
// limit were left out; fails when one is an error.
void report(const std::string& file, const std::vector<Diagnostic>& diagnostics, size_t unshown_warnings,
            bool warnings_are_errors) {
    bool errors = false;
    for (const Diagnostic& d : diagnostics) {
        print_message(format_diagnostic(file, d));
        errors = errors || d.severity == Diagnostic::Severity::error;
    }
    if (unshown_warnings > 0) {
        print_message(file + ": " + (warnings_are_errors ? "error" : "warning") + ": " +
                      std::to_string(unshown_warnings) + " more warnings not shown" +
                      (warnings_are_errors ? " [--werror]" : ""));
        errors = errors || warnings_are_errors;
    }
    if (errors) fail("");
}

// The most an input can hold and still make a viewer. Every source byte
// gives at least one byte of text, and a UTF-8 character at most three
// (one that takes four has no code page 437 byte); a viewer holds about
// 60 KB of text. A banner is one line of 78 characters; a stub is far
// smaller than these.
constexpr size_t source_limit = 0x10000;
constexpr size_t utf8_source_limit = 3 * 0x10000 + 3;
constexpr size_t banner_file_limit = 4096;
constexpr size_t terminal_stub_limit = 16 << 20;
constexpr size_t dos_stub_limit = 0x10000;
constexpr size_t web_stub_limit = 1 << 20;

// Reads an input in bounded memory; `too_large_reason` ends the message
// when it is larger than anything that can serve.
std::vector<uint8_t> read_input(const std::string& path, size_t limit, const std::string& too_large_reason) {
    std::vector<uint8_t> bytes;
    std::string error;
    bool too_large = false;
    if (!read_whole_file(path, limit, bytes, error, too_large)) fail(too_large ? error + too_large_reason : error);
    return bytes;
}

void warn(const CommandLine& line, const std::string& text) {
    if (line.build.warnings_are_errors) fail(text + " [--werror]");
    print_message(std::string(program_name) + ": warning: " + text);
}

// The banner's 80 bytes, from --banner or the first line of --banner-file.
std::vector<uint8_t> load_banner(const CommandLine& line) {
    std::string text;
    std::string name = "--banner";
    if (!line.banner_file.empty()) {
        std::vector<uint8_t> bytes =
            read_input(line.banner_file, banner_file_limit, "; a banner is one line of at most 78 characters");
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        text.assign(bytes.begin(), bytes.end());
        name = line.banner_file;
    } else if (line.banner_text) {
        text = *line.banner_text;
    }
    Diagnostics diagnostics;
    std::vector<uint8_t> banner = make_banner(text, line.build.utf8, diagnostics);
    report(name, diagnostics.sorted(), 0, false);
    return banner;
}

struct Input {
    std::string role;
    std::string path;
};

// The stubs found where the builder looks by default, which no output may
// be either.
std::vector<Input> stubs_found;

std::vector<uint8_t> load_stub(const std::string& given, const std::string& installed_name,
                               const std::string& build_tree_path, const char* what, const char* option,
                               size_t limit) {
    std::string path = given;
    if (path.empty()) {
        std::vector<std::string> places = stub_places(installed_name, build_tree_path, PAGINA_BUILD_TREE_BUILDER);
        path = first_regular_file(places);
        if (path.empty()) {
            std::string looked;
            for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
            fail(std::string("cannot find the ") + what + " (looked for " + (looked.empty() ? "it" : looked) +
                 "); give it with " + option);
        }
        stubs_found.push_back({std::string("the ") + what, path});
    }
    return read_input(path, limit, std::string("; that is no ") + what);
}

std::string hex4(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string name_of_byte(uint8_t byte) {
    if (byte > 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

void print_stats(const DocumentStats& stats, uint32_t base) {
    std::printf("text bytes    %u\n", stats.text_bytes);
    std::printf("lines         %u\n", stats.lines);
    std::printf("longest line  %u bytes (line %u)\n", stats.longest_line, stats.longest_line_number);
    std::printf("widest line   %u cells (line %u)\n", stats.widest_line, stats.widest_line_number);
    std::string anchors;
    for (const auto& [name, count] : stats.anchors) {
        anchors += (anchors.empty() ? "" : ", ") + name_of_byte(name) + " x" + std::to_string(count);
    }
    std::printf("anchors       %s\n", anchors.empty() ? "none" : anchors.c_str());
    std::string codes;
    for (const auto& [attr, count] : stats.colour_codes) {
        char code[8];
        std::snprintf(code, sizeof code, "~%02X", attr);
        codes += (codes.empty() ? "" : ", ") + std::string(code) + " x" + std::to_string(count);
    }
    std::printf("colour codes  %s\n", codes.empty() ? "none" : codes.c_str());
    uint32_t text_location = base + image_header_length;
    std::printf("image size    %u bytes (image at %s, text at %s, table at %s)\n", stats.image_size,
                hex4(base).c_str(), hex4(text_location).c_str(), hex4(text_location + stats.text_bytes).c_str());
    std::printf("room left     %lld bytes (the table must end by %s)\n", static_cast<long long>(stats.room_left),
                hex4(image_end_limit).c_str());
}

// A failed write to standard output is an error like any other.
void finish_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(std::string("cannot write the standard output: ") + std::strerror(errno));
    }
}

struct Output {
    std::string path;
    std::vector<uint8_t> bytes;
    mode_t mode;
};

// The files the builder reads, which no output may be.
std::vector<Input> inputs_of(const CommandLine& line) {
    std::vector<Input> inputs{{"the source", line.source}};
    if (!line.banner_file.empty()) inputs.push_back({"the banner file", line.banner_file});
    if (!line.stub.empty()) inputs.push_back({"the viewer stub", line.stub});
    if (!line.dos_stub.empty()) inputs.push_back({"the DOS viewer stub", line.dos_stub});
    if (!line.web_stub.empty()) inputs.push_back({"the web viewer stub", line.web_stub});
    if (!line.windows_stub.empty()) inputs.push_back({"the Windows viewer stub", line.windows_stub});
    inputs.insert(inputs.end(), stubs_found.begin(), stubs_found.end());
    return inputs;
}

std::string quoted(const std::string& path, const char* standard) {
    return path == "-" ? std::string("'-' (") + standard + ")" : "'" + path + "'";
}

// No output may be an input, however it is named (a link, another path,
// standard output redirected onto it), and no two outputs one file:
// writing would destroy the input or one output would replace the other.
// Names whose identity can't be told (a terminal, /dev/null) are left to
// the writing.
void check_outputs_are_new_files(const CommandLine& line) {
    struct Named {
        Input file;
        FileIdentity identity;
    };
    std::vector<Named> inputs;
    for (const Input& input : inputs_of(line)) {
        FileIdentity identity;
        if (identity_of(input.path, false, identity)) inputs.push_back({input, identity});
    }
    std::vector<Named> outputs;
    for (const Input& output : {Input{"-o", line.output}, Input{"--image", line.image_output}}) {
        FileIdentity identity;
        if (!output.path.empty() && identity_of(output.path, true, identity)) outputs.push_back({output, identity});
    }
    for (const Named& output : outputs) {
        for (const Named& input : inputs) {
            if (output.identity == input.identity) {
                fail(output.file.role + " " + quoted(output.file.path, "standard output") + " is " + input.file.role +
                     " " + quoted(input.file.path, "standard input") +
                     ": writing it would destroy it; name another output");
            }
        }
    }
    if (outputs.size() == 2 && outputs[0].identity == outputs[1].identity) {
        fail("-o " + quoted(line.output, "standard output") + " and --image " +
             quoted(line.image_output, "standard output") + " are the same file; one would replace the other");
    }
}

// DOS finds a program by a name of at most eight characters, a dot and
// COM.
void warn_about_dos_name(const CommandLine& line) {
    if (line.output.empty() || line.output == "-") return;
    std::string name = line.output.substr(line.output.rfind('/') + 1);
    size_t dot = name.rfind('.');
    std::string stem = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    bool plain = !stem.empty() && stem.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                         "0123456789_-!#$%&'()@^{}~") == std::string::npos;
    if (plain && stem.size() <= 8 && extension == "COM") return;
    warn(line, "DOS runs a .COM program by a name of at most 8 letters or digits, a dot and COM "
               "(for example GUIDE.COM); rename '" + name + "' before running it under DOS");
}

// Every output is written whole before any is put in place, and before
// `before_commit` runs; those written in place (a device, standard output)
// go first, since they can't be taken back, and the renames last.
template <typename Step>
void write_outputs(const std::vector<Output>& outputs, Step before_commit) {
    std::vector<PendingFile> pending(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        std::string error = pending[i].write(outputs[i].path, outputs[i].bytes, outputs[i].mode);
        if (!error.empty()) fail(error);
    }
    before_commit();
    for (bool on_commit : {true, false}) {
        for (PendingFile& file : pending) {
            if (file.writes_on_commit() != on_commit) continue;
            std::string error = file.commit();
            if (!error.empty()) fail(error);
        }
    }
}

// A preview: the viewer is written to an anonymous file in memory (or,
// where there is none, to a private temporary folder), started in this
// terminal, and its file is gone as soon as it runs. The builder waits
// for it as a shell would, Ctrl+C and Ctrl+\\ left to the viewer, and
// gives its exit status (128 + the signal that ended it).
int view(const std::vector<uint8_t>& program) {
    std::string error;
    ViewerFile file = make_viewer_file(program, error);
    if (!file.ready()) fail(error);
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) fail(std::string("cannot start the viewer: ") + std::strerror(errno));
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        close(started[0]);
        file.exec();
        int reason = errno;
        ssize_t told = write(started[1], &reason, sizeof reason);
        (void)told;
        _exit(127);
    }
    close(started[1]);
    if (child < 0) {
        close(started[0]);
        fail(std::string("cannot start the viewer: ") + std::strerror(errno));
    }
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    int reason = 0;
    ssize_t got;
    while ((got = read(started[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
    }
    close(started[0]);
    file.remove();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (got > 0) fail(std::string("cannot start the viewer: ") + std::strerror(reason));
    // What was said before the screen was taken over is said again below it.
    for (const std::string& message : printed_messages) std::fprintf(stderr, "%s\n", message.c_str());
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int run(const CommandLine& line) {
    if (line.dos) warn_about_dos_name(line);
    std::vector<uint8_t> source =
        read_input(line.source, line.build.utf8 ? utf8_source_limit : source_limit,
                   "; a viewer holds at most about 60 KB of text");
    std::vector<uint8_t> banner = load_banner(line);

    BuildOptions build = line.build;
    std::vector<uint8_t> dos_stub;
    if (line.dos) {
        dos_stub = load_stub(line.dos_stub, "pagina-dos-stub.bin", PAGINA_BUILD_TREE_DOS_STUB, "DOS viewer stub",
                             "--dos-stub", dos_stub_limit);
        build.base = dos_image_location(dos_stub.size());
    }
    std::vector<uint8_t> web_stub;
    if (line.html && !line.output.empty()) {
        web_stub = load_stub(line.web_stub, "pagina-web-stub.html", PAGINA_BUILD_TREE_WEB_STUB, "web viewer stub",
                             "--web-stub", web_stub_limit);
    }
    std::vector<uint8_t> terminal_stub;
    if (line.windows && !line.output.empty()) {
        // The Windows stub carries the terminal stub's image slot: the same fill.
        terminal_stub = load_stub(line.windows_stub, "pagina-windows-stub.exe", PAGINA_BUILD_TREE_WINDOWS_STUB,
                                  "Windows viewer stub", "--windows-stub", terminal_stub_limit);
    } else if (!line.dos && !line.html && (!line.output.empty() || line.view)) {
        terminal_stub = load_stub(line.stub, "pagina-viewer-stub", PAGINA_BUILD_TREE_STUB, "terminal viewer stub",
                                  "--stub", terminal_stub_limit);
    }
    check_outputs_are_new_files(line);

    BuildResult result = build_image(source, build);
    report(line.source == "-" ? "<stdin>" : line.source, result.diagnostics, result.unshown_warnings,
           build.warnings_are_errors);

    if (line.view) {
        StubResult program = fill_terminal_stub(terminal_stub, banner, result.image);
        if (!program.error.empty()) fail(program.error);
        if (line.stats) {
            print_stats(result.stats, build.base);
            finish_standard_output();
        }
        return view(program.program);
    }
    std::vector<Output> outputs;
    if (!line.output.empty()) {
        StubResult program =
            line.dos    ? make_dos_program(dos_stub, banner, result.image)
            : line.html ? fill_web_stub(web_stub, banner, result.image, line.title.value_or(web_title_from_banner(banner)))
                        : fill_terminal_stub(terminal_stub, banner, result.image);
        if (!program.error.empty()) fail(program.error);
        outputs.push_back({line.output, std::move(program.program),
                           line.dos || line.html ? mode_t{0666} : mode_t{0777}});
    }
    if (!line.image_output.empty()) outputs.push_back({line.image_output, result.image, 0666});
    // The figures are printed before any output is in place, so that a
    // standard output that fails leaves none.
    write_outputs(outputs, [&] {
        if (!line.stats) return;
        print_stats(result.stats, build.base);
        finish_standard_output();
    });
    return 0;
}

// Standard input, output and error that are closed are opened on a file
// that refuses the transfer, so that no output file takes their numbers
// and a write to a closed standard output fails.
void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) ::close(held);
        }
    }
}

int run_command_line(int argc, char** argv) {
    CommandLine line = parse_command_line(argc, argv);
    if (line.help) {
        std::fputs(usage_text().c_str(), stdout);
    } else if (line.version) {
        std::printf("pagina-build %s\n", PAGINA_VERSION);
    } else {
        check_command_line(line);
        int status = run(line);
        finish_standard_output();
        return status;
    }
    finish_standard_output();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    try {
        return run_command_line(argc, argv);
    } catch (const Failure& failure) {
        if (!failure.text.empty()) std::fprintf(stderr, "%s: error: %s\n", program_name, failure.text.c_str());
        return 1;
    }
}
