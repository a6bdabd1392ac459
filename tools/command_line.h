// pagina-build's command line: its options, its help and the checks that
// the options go together.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/image_builder.h"
#include "tools/output_kinds.h"

struct CommandLine {
    std::string source;
    std::optional<std::string> output;        // -o
    std::optional<std::string> image_output;  // --image
    std::optional<std::string> banner_text;
    std::optional<std::string> banner_file;
    std::vector<std::string> stubs = std::vector<std::string>(output_kinds().size());  // by kind; empty: look for it
    const OutputKind* chosen_kind = nullptr;  // by its option
    std::optional<std::string> title;
    bool view = false;
    bool watch = false;  // --watch: again at every save
    bool check = false;
    bool stats = false;
    bool help = false;
    bool version = false;
    BuildOptions build;

    bool writes_viewer() const { return output.has_value(); }
    // The kind of viewer made: the option's, else the one the output's
    // name gives, else the terminal viewer.
    const OutputKind& kind() const;
};

// Reads the words; fails on an unknown option or a missing value.
CommandLine parse_command_line(int argc, char** argv);
// Fails when the options ask for nothing, or for things that exclude
// each other; warns when the kind's option and the output's name differ.
void check_command_line(const CommandLine& line);
std::string usage_text();
