// pagina-build: makes a document viewer, or the bare document image, from an
// author's text. A run reads the source, the banner and the stub, builds
// the image, fills it into the stub and writes the outputs (or shows the
// viewer at once).
//
// Every failure is reported one way (tools/build_failure.h): main prints
// "pagina-build: error: MESSAGE" and exits with 1. Problems in a source or
// banner are printed as FILE:LINE:COLUMN messages first; the Failure that
// follows them carries no text of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "document/image_format.h"
#include "tools/atomic_file.h"
#include "tools/build_failure.h"
#include "tools/build_inputs.h"
#include "tools/build_messages.h"
#include "tools/build_outputs.h"
#include "tools/command_line.h"
#include "tools/stats_report.h"
#include "tools/view_command.h"
#include "tools/watch_command.h"
#include "tools/web_page.h"

namespace {
std::string file_name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The name a page falls back on for its title: the source's file name, or
// the output's for a source read from standard input, in UTF-8 whatever
// its bytes.
std::string fallback_title(const CommandLine& line) {
    if (line.source != "-") return web_title_from_file_name(file_name(line.source));
    return line.output && *line.output != "-" ? web_title_from_file_name(file_name(*line.output)) : std::string();
}

std::vector<NamedFile> outputs_named(const CommandLine& line) {
    std::vector<NamedFile> outputs;
    if (line.output) outputs.push_back({"-o", *line.output});
    if (line.image_output) outputs.push_back({"--image", *line.image_output});
    return outputs;
}

std::vector<uint8_t> filled(const OutputKind& kind, const std::string& stub_path, const FillInput& input) {
    StubResult program = kind.fill(input);
    if (program.not_a_stub) fail(stub_path + " is no " + kind.what + " stub: " + program.error);
    if (!program.error.empty()) fail(program.error);
    return std::move(program.program);
}

// What one build makes, in memory: the stub and banner it read, the image
// and the filled program (when the line asks for one).
struct Made {
    Stub stub;
    std::vector<uint8_t> banner;
    BuildResult result;
    uint32_t base = 0;
    std::vector<uint8_t> program;
};

Made make(const CommandLine& line) {
    const OutputKind& kind = line.kind();
    const bool makes_program = line.output || line.view;
    if (line.output && *line.output != "-") {
        check_output_name(kind, file_name(*line.output), line.build.warnings_are_errors);
    }
    Made made;
    std::vector<uint8_t> source = read_source_file(line);
    made.banner = read_banner(line);
    if (makes_program || kind.image_base) made.stub = read_stub(line, kind);
    check_outputs_are_new_files(outputs_named(line), files_read(line));

    BuildOptions build = line.build;
    if (kind.image_base) build.base = kind.image_base(made.stub.bytes.size());
    made.base = build.base;
    made.result = build_image(source, build);
    report(line.source == "-" ? "<stdin>" : line.source, made.result.diagnostics, made.result.unshown_warnings,
           build.warnings_are_errors);
    if (makes_program) {
        made.program = filled(kind, made.stub.path, {made.stub.bytes, made.banner, made.result.image, line.title, fallback_title(line)});
    }
    return made;
}

// Writes the outputs the line names; gives their names.
std::string write_made(const CommandLine& line, Made& made) {
    std::vector<Output> outputs;
    if (line.output) outputs.push_back({{"-o", *line.output}, std::move(made.program), line.kind().mode});
    if (line.image_output) outputs.push_back({{"--image", *line.image_output}, made.result.image, 0666});
    // The figures are printed before any output is in place, so that a
    // standard output that fails leaves none.
    write_outputs(outputs, [&] {
        if (line.stats) print_stats(made.result.stats, made.base);
    });
    std::string names;
    for (const Output& output : outputs) names += (names.empty() ? "" : " and ") + output.file.path;
    return names;
}

// The document's lines: its line table's entries but the last, which is
// the text's end.
uint16_t image_lines(const std::vector<uint8_t>& image) {
    if (image.size() < image_entry_count_offset + 2u) return 0;
    int entries = image[image_entry_count_offset] | image[image_entry_count_offset + 1] << 8;
    return static_cast<uint16_t>(entries > 0 ? entries - 1 : 0);
}

// --watch: the source and the banner file watched; each change builds
// again.
int watch(const CommandLine& line) {
    std::vector<std::string> files{line.source};
    if (line.banner_file) files.push_back(*line.banner_file);
    if (!line.view) {
        return watch_outputs(files, [&] {
            Made made = make(line);
            return write_made(line, made);
        });
    }
    return watch_view(files, [&] {
        auto made = std::make_shared<Made>(make(line));
        PreviewBuild preview;
        preview.program = made->program;
        preview.lines = image_lines(made->result.image);
        preview.with_banner = [&line, made](const std::vector<uint8_t>& banner) {
            return filled(line.kind(), made->stub.path, {made->stub.bytes, banner, made->result.image, line.title, fallback_title(line)});
        };
        return preview;
    });
}

int run(const CommandLine& line) {
    if (line.watch) return watch(line);
    Made made = make(line);
    if (line.view) {
        if (line.stats) print_stats(made.result.stats, made.base);
        return view(made.program);
    }
    write_made(line, made);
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
    int status = 0;
    if (line.help) {
        std::fputs(usage_text().c_str(), stdout);
    } else if (line.version) {
        std::printf("%s %s\n", builder_name, PAGINA_VERSION);
    } else {
        check_command_line(line);
        status = run(line);
    }
    finish_standard_output();
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    ignore_file_size_signal();
    try {
        return run_command_line(argc, argv);
    } catch (const Failure& failure) {
        if (!failure.text.empty()) std::fprintf(stderr, "%s: error: %s\n", builder_name, failure.text.c_str());
        return 1;
    }
}
