// The kinds of viewer pagina-build writes, one row each: how the command
// line chooses it, where its stub comes from, what bounds the stub, how
// the image is located and filled in, and what its output's name must be.
// A new kind of viewer is a new row and its fill function.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/viewer_output.h"

// What a fill function gets: the stub as read, the banner, the image, and
// what a page's title is made from.
struct FillInput {
    const std::vector<uint8_t>& stub;
    const std::vector<uint8_t>& banner;
    const std::vector<uint8_t>& image;
    const std::optional<std::string>& title;  // --title
    const std::string& fallback_title;        // the source's file name
};

struct OutputKind {
    const char* option;       // chooses the kind whatever the output's name
    const char* option_help;  // lines after the first are indented below it
    const char* extensions[3];  // an output named so is of this kind (any case); null-ended
    const char* stub_option;
    const char* what;            // "DOS viewer": in messages and the help
    const char* installed_stub;  // the stub's name in PREFIX/lib/pagina
    const char* build_tree_stub;
    size_t stub_limit;  // the largest file that can be a stub of this kind
    mode_t mode;        // the output's mode, less the umask
    bool takes_title;
    // Where the image lies in the program made from a stub of this size;
    // null for image_base_location.
    uint32_t (*image_base)(size_t stub_size);
    StubResult (*fill)(const FillInput& input);
    // Warns when the output's name will not serve this kind; null when
    // any name does.
    void (*check_name)(const std::string& file_name, bool warnings_are_errors);
};

// Every kind, the terminal viewer first.
std::span<const OutputKind> output_kinds();
// The kind made when no option and no name chooses one: the terminal
// viewer, the one --view shows.
const OutputKind& default_kind();

size_t index_of(const OutputKind& kind);
// The kind an output's name chooses by its extension, or null.
const OutputKind* kind_named_by(const std::string& output);
