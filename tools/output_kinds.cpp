#include "tools/output_kinds.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "document/image_layout.h"
#include "tools/build_messages.h"
#include "tools/first_screen.h"
#include "tools/web_page.h"

#ifndef PAGINA_BUILD_TREE_TERMINAL_STUB
#define PAGINA_BUILD_TREE_TERMINAL_STUB ""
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

namespace {
// The stubs are far smaller than these; the limits only keep a wrong
// file from being read whole.
constexpr size_t program_stub_limit = 16 << 20;
// A .COM program is loaded into a single segment, so a larger file cannot be its stub.
constexpr size_t dos_stub_limit = segment_size;
constexpr size_t web_stub_limit = 1 << 20;

StubResult fill_program_slot(const FillInput& input) {
    return fill_image_slot(input.stub, input.banner, input.image);
}

StubResult fill_dos(const FillInput& input) {
    return fill_dos_program(input.stub, input.banner, input.image);
}

// The page's title: --title, else the banner's text, else the source's
// file name, so that a page is never untitled.
StubResult fill_web(const FillInput& input) {
    // A title given by option is kept even when it is empty; the file name steps in only when the
    // option is absent and the banner yields no text.
    std::string title = input.title ? *input.title : web_title_from_banner(input.banner);
    if (!input.title && title.empty()) title = input.fallback_title;
    return fill_web_page(input.stub, input.banner, input.image, title, first_screen(input.banner, input.image));
}

std::string upper_case(std::string text) {
    // Works on ASCII letters alone and without the locale: 'a' (97) becomes 'A' (65), and bytes
    // above 0x7F stay as they are.
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

// The words of a space-separated list of viewer_kinds.h.
std::vector<std::string> words_of(std::string_view list) {
    std::vector<std::string> words;
    for (size_t at = 0; at < list.size();) {
        size_t end = std::min(list.find(' ', at), list.size());
        if (end > at) words.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A name's part before its last dot, in upper case, as DOS reads it.
std::string dos_stem(const std::string& file_name) {
    return upper_case(file_name.substr(0, file_name.rfind('.')));
}

// A kind's row of viewer_kinds.h, by its component; a name that is no
// kind's stops the compiling where the table below is made.
constexpr const ViewerKind& viewer_kind(std::string_view component) {
    for (const ViewerKind& kind : viewer_kinds) {
        if (component == kind.component) return kind;
    }
    throw "viewer_kinds.h has no such kind";
}

// The Windows stub carries the terminal stub's image slot: the same fill.
constexpr OutputKind kinds[] = {
    {viewer_kind("Terminal"), "-o writes a terminal viewer, whatever its name", PAGINA_BUILD_TREE_TERMINAL_STUB,
     program_stub_limit, 0777, nullptr, fill_program_slot},
    {viewer_kind("DOS"), "-o writes a DOS viewer; locations are written for where\nthe image lies in the DOS program",
     PAGINA_BUILD_TREE_DOS_STUB, dos_stub_limit, 0777, dos_image_location, fill_dos},
    {viewer_kind("Web"), "-o writes one self-contained HTML page (the web viewer)", PAGINA_BUILD_TREE_WEB_STUB,
     web_stub_limit, 0666, nullptr, fill_web},
    {viewer_kind("Windows"), "-o writes a Windows console viewer (x86-64 .EXE)", PAGINA_BUILD_TREE_WINDOWS_STUB,
     program_stub_limit, 0777, nullptr, fill_program_slot},
};

// The builder's kinds are viewer_kinds.h's, in its order, the default
// first, as CMake reads them.
constexpr bool in_the_order_of_viewer_kinds() {
    if (std::size(kinds) != std::size(viewer_kinds)) return false;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        if (std::string_view(kinds[i].component) != viewer_kinds[i].component) return false;
    }
    return true;
}
static_assert(in_the_order_of_viewer_kinds(), "output_kinds.cpp has one row for each row of viewer_kinds.h, in order");
}  // namespace

std::span<const OutputKind> output_kinds() {
    return kinds;
}

// Relies on the terminal viewer's row staying first in the table.
const OutputKind& default_kind() {
    return kinds[0];
}

// The index is the distance from the table's start, so the argument must be a row of the table
// itself. A copy of a row would give a meaningless number.
size_t index_of(const OutputKind& kind) {
    return static_cast<size_t>(&kind - kinds);
}

const OutputKind* kind_named_by(const std::string& output) {
    std::string name = output.substr(output.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return nullptr;
    std::string extension = upper_case(name.substr(dot));
    for (const OutputKind& kind : kinds) {
        for (const std::string& named : extensions_of(kind)) {
            if (extension == upper_case(named)) return &kind;
        }
    }
    return nullptr;
}

std::vector<std::string> extensions_of(const OutputKind& kind) {
    return words_of(kind.extensions);
}

bool is_dos_name(const std::string& file_name) {
    size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot > dos_stem_length) return false;
    std::string stem = dos_stem(file_name);
    if (upper_case(file_name.substr(dot + 1)) != dos_extension) return false;
    if (stem.find_first_not_of(dos_name_characters) != std::string::npos) return false;
    for (const std::string& device : words_of(dos_device_names)) {
        if (stem == device) return false;
    }
    return true;
}

void check_output_name(const OutputKind& kind, const std::string& file_name, bool warnings_are_errors) {
    if (std::string_view(kind.default_name) != "8.3" || is_dos_name(file_name)) return;
    std::string stem = dos_stem(file_name);
    for (const std::string& device : words_of(dos_device_names)) {
        if (stem != device) continue;
        warn("DOS takes '" + file_name + "' for its device " + device + " and runs no program so named; rename it "
             "before running it under DOS", warnings_are_errors);
        return;
    }
    warn("DOS runs a ." + std::string(dos_extension) + " program by a name of at most " +
             std::to_string(dos_stem_length) + " letters or digits, a dot and " + dos_extension + " (for example GUIDE." +
             dos_extension + "); rename '" + file_name + "' before running it under DOS",
         warnings_are_errors);
}
