// pagina-build: makes a document viewer, or the bare document image, from an
// author's text.
#include <sys/stat.h>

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
#include "tools/viewer_output.h"

#ifndef PAGINA_BUILD_TREE_STUB
#define PAGINA_BUILD_TREE_STUB ""
#endif
#ifndef PAGINA_BUILD_TREE_DOS_STUB
#define PAGINA_BUILD_TREE_DOS_STUB ""
#endif
#ifndef PAGINA_VERSION
#define PAGINA_VERSION "1.0"
#endif

namespace {
const char* const program_name = "pagina-build";

const char usage_text[] =
    "Usage: pagina-build [OPTIONS] SOURCE -o OUTPUT\n"
    "       pagina-build [OPTIONS] SOURCE --image FILE\n"
    "       pagina-build [OPTIONS] SOURCE --check\n"
    "Makes a self-contained viewer for the document in SOURCE ('-' reads standard input).\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE    write a terminal viewer (a DOS .COM program with --dos)\n"
    "      --image FILE     write the bare document image\n"
    "      --dos            -o writes a DOS viewer; locations are written for where\n"
    "                       the image lies in the DOS program\n"
    "      --check          check the source only; write nothing\n"
    "      --stats          print the document's figures on standard output\n"
    "\n"
    "Banner (the header row, 78 characters at most):\n"
    "      --banner TEXT    the banner's text\n"
    "      --banner-file FILE  the banner's text from the first line of FILE\n"
    "\n"
    "Source:\n"
    "      --utf8           the source is UTF-8; convert it to code page 437\n"
    "      --tabs N         tab stops every N cells (default 8); 0 keeps tabs as bytes\n"
    "      --keep-controls  keep control characters as their code page 437 glyphs\n"
    "      --werror         treat warnings as errors\n"
    "\n"
    "Stubs:\n"
    "      --stub PATH      the terminal viewer stub to copy\n"
    "      --dos-stub PATH  the DOS viewer stub to copy\n"
    "\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Messages read FILE:LINE:COLUMN: error|warning: text. The exit status is 0 on\n"
    "success and 1 on any error; on an error no output file is written.\n";

struct CommandLine {
    std::string source;
    std::string output;
    std::string image_output;
    std::optional<std::string> banner_text;
    std::string banner_file;
    std::string stub;
    std::string dos_stub;
    bool dos = false;
    bool check = false;
    bool stats = false;
    bool help = false;
    bool version = false;
    BuildOptions build;
};

void complain(const std::string& text) {
    std::fprintf(stderr, "%s: error: %s\n", program_name, text.c_str());
}

bool parse_tabs(const std::string& text, unsigned& tabs) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    unsigned value = static_cast<unsigned>(std::stoul(text));
    if (value > 80) return false;
    tabs = value;
    return true;
}

// Takes the value of an option, written as "--opt VALUE" or "--opt=VALUE".
bool option_value(int argc, char** argv, int& i, const std::string& name, std::optional<std::string> inline_value,
                  std::string& value) {
    if (inline_value) {
        value = *inline_value;
        return true;
    }
    if (i + 1 >= argc) {
        complain("option " + name + " needs a value");
        return false;
    }
    value = argv[++i];
    return true;
}

bool parse_command_line(int argc, char** argv, CommandLine& line) {
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
            if (!line.source.empty()) {
                complain("more than one source given ('" + line.source + "' and '" + arg + "')");
                return false;
            }
            line.source = arg;
            continue;
        }
        std::optional<std::string> inline_value;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            inline_value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        std::string value;
        auto takes = [&](const std::string& name) {
            return option_value(argc, argv, i, name, inline_value, value);
        };
        auto flag = [&](bool& target) {
            if (inline_value) {
                complain("option " + arg + " takes no value");
                return false;
            }
            target = true;
            return true;
        };
        if (arg == "--") {
            only_files = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!takes(arg)) return false;
            line.output = value;
        } else if (arg == "--image") {
            if (!takes(arg)) return false;
            line.image_output = value;
        } else if (arg == "--banner") {
            if (!takes(arg)) return false;
            line.banner_text = value;
        } else if (arg == "--banner-file") {
            if (!takes(arg)) return false;
            line.banner_file = value;
        } else if (arg == "--stub") {
            if (!takes(arg)) return false;
            line.stub = value;
        } else if (arg == "--dos-stub") {
            if (!takes(arg)) return false;
            line.dos_stub = value;
        } else if (arg == "--tabs") {
            if (!takes(arg)) return false;
            if (!parse_tabs(value, line.build.tab_size)) {
                complain("--tabs takes a number from 0 to 80, not '" + value + "'");
                return false;
            }
        } else if (arg == "--utf8") {
            if (!flag(line.build.utf8)) return false;
        } else if (arg == "--keep-controls") {
            if (!flag(line.build.keep_controls)) return false;
        } else if (arg == "--werror") {
            if (!flag(line.build.warnings_are_errors)) return false;
        } else if (arg == "--dos") {
            if (!flag(line.dos)) return false;
        } else if (arg == "--check") {
            if (!flag(line.check)) return false;
        } else if (arg == "--stats") {
            if (!flag(line.stats)) return false;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else {
            complain("unknown option '" + arg + "' (see --help)");
            return false;
        }
    }
    return true;
}

bool check_command_line(const CommandLine& line) {
    if (line.source.empty()) {
        complain("no source given (see --help)");
        return false;
    }
    if (line.output.empty() && line.image_output.empty() && !line.check && !line.stats) {
        complain("nothing to do: give -o OUTPUT, --image FILE or --check (see --help)");
        return false;
    }
    if (line.check && (!line.output.empty() || !line.image_output.empty())) {
        complain("--check writes nothing; it takes no -o or --image");
        return false;
    }
    if (line.banner_text && !line.banner_file.empty()) {
        complain("give the banner with --banner or with --banner-file, not both");
        return false;
    }
    return true;
}

void print_diagnostics(const std::string& file, const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& d : diagnostics) {
        std::fprintf(stderr, "%s\n", format_diagnostic(file, d).c_str());
    }
}

bool read_input(const std::string& path, std::vector<uint8_t>& bytes) {
    std::string error;
    if (read_whole_file(path == "-" ? "/dev/stdin" : path, bytes, error)) return true;
    complain(error);
    return false;
}

// The banner's 80 bytes, from --banner or the first line of --banner-file.
bool load_banner(const CommandLine& line, std::vector<uint8_t>& banner) {
    std::string text;
    std::string name = "--banner";
    if (!line.banner_file.empty()) {
        std::vector<uint8_t> bytes;
        if (!read_input(line.banner_file, bytes)) return false;
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        text.assign(bytes.begin(), bytes.end());
        name = line.banner_file;
    } else if (line.banner_text) {
        text = *line.banner_text;
    }
    Diagnostics diagnostics;
    banner = make_banner(text, line.build.utf8, diagnostics);
    print_diagnostics(name, diagnostics.sorted());
    return !diagnostics.has_errors();
}

bool load_stub(const std::string& given, const std::string& installed_name, const std::string& build_tree_path,
               const char* what, const char* option, std::vector<uint8_t>& stub) {
    std::string path = given.empty() ? find_stub(installed_name, build_tree_path) : given;
    if (path.empty()) {
        complain(std::string("cannot find the ") + what + " '" + installed_name + "' (looked in " +
                 executable_folder() + "/../lib/pagina, beside pagina-build and in the build tree); give it with " +
                 option);
        return false;
    }
    std::string error;
    if (read_whole_file(path, stub, error)) return true;
    complain(error);
    return false;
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

struct Output {
    std::string path;
    std::vector<uint8_t> bytes;
    mode_t mode;
};

int run(const CommandLine& line) {
    std::vector<uint8_t> source;
    if (!read_input(line.source, source)) return 1;
    std::vector<uint8_t> banner;
    if (!load_banner(line, banner)) return 1;

    BuildOptions options = line.build;
    std::vector<uint8_t> dos_stub;
    if (line.dos) {
        if (!load_stub(line.dos_stub, "pagina-dos-stub.bin", PAGINA_BUILD_TREE_DOS_STUB, "DOS viewer stub",
                       "--dos-stub", dos_stub)) {
            return 1;
        }
        options.base = dos_image_location(dos_stub.size());
    }
    std::vector<uint8_t> terminal_stub;
    if (!line.dos && !line.output.empty() &&
        !load_stub(line.stub, "pagina-viewer-stub", PAGINA_BUILD_TREE_STUB, "terminal viewer stub", "--stub",
                   terminal_stub)) {
        return 1;
    }

    std::string source_name = line.source == "-" ? "<stdin>" : line.source;
    BuildResult result = build_image(source, options);
    print_diagnostics(source_name, result.diagnostics);
    if (!result.ok) return 1;

    std::vector<Output> outputs;
    if (!line.output.empty()) {
        StubResult program = line.dos ? make_dos_program(dos_stub, banner, result.image)
                                      : fill_terminal_stub(terminal_stub, banner, result.image);
        if (!program.error.empty()) {
            complain(program.error);
            return 1;
        }
        outputs.push_back({line.output, std::move(program.program), line.dos ? mode_t{0666} : mode_t{0777}});
    }
    if (!line.image_output.empty()) outputs.push_back({line.image_output, result.image, 0666});
    // Every output is written whole before any is put in place.
    std::vector<PendingFile> pending(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        std::string error = pending[i].write(outputs[i].path, outputs[i].bytes, outputs[i].mode);
        if (!error.empty()) {
            complain(error);
            return 1;
        }
    }
    for (PendingFile& file : pending) {
        std::string error = file.commit();
        if (!error.empty()) {
            complain(error);
            return 1;
        }
    }
    if (line.stats) print_stats(result.stats, options.base);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    if (!parse_command_line(argc, argv, line)) return 1;
    if (line.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (line.version) {
        std::printf("pagina-build %s\n", PAGINA_VERSION);
        return 0;
    }
    if (!check_command_line(line)) return 1;
    return run(line);
}
