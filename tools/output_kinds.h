// The kinds of viewer pagina-build writes, one row each: what
// viewer_kinds.h says of it (how the command line chooses it, where its
// stub comes from, what its output's name must be), and what only the
// builder needs: what bounds the stub, how the image is located and
// filled in. A new kind of viewer is a new row in both and its fill
// function.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/viewer_kinds.h"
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

struct OutputKind : ViewerKind {
    const char* option_help;  // lines after the first are indented below it
    const char* build_tree_stub;
    size_t stub_limit;  // the largest file that can be a stub of this kind
    mode_t mode;        // the output's mode, less the umask
    // Where the image lies in the program made from a stub of this size;
    // null for image_base_location.
    uint32_t (*image_base)(size_t stub_size);
    StubResult (*fill)(const FillInput& input);
};

// Every kind, the terminal viewer first.
std::span<const OutputKind> output_kinds();
// The kind made when no option and no name chooses one: the terminal
// viewer, the one --view shows.
const OutputKind& default_kind();

size_t index_of(const OutputKind& kind);
// The kind an output's name chooses by its extension, or null.
const OutputKind* kind_named_by(const std::string& output);
// A kind's extensions, ".html" and ".htm".
std::vector<std::string> extensions_of(const OutputKind& kind);
// Warns when the output's name (without its folder) will not serve the
// kind: a DOS viewer's that DOS would not run.
void check_output_name(const OutputKind& kind, const std::string& file_name, bool warnings_are_errors);
// Whether DOS runs a program so named (viewer_kinds.h says the rule).
bool is_dos_name(const std::string& file_name);
