#include "tools/output_kinds.h"

#include <cstring>

#include "document/image_layout.h"
#include "tools/build_messages.h"
#include "tools/first_screen.h"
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

namespace {
// The stubs are far smaller than these; the limits only keep a wrong
// file from being read whole.
constexpr size_t program_stub_limit = 16 << 20;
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
    std::string title = input.title ? *input.title : web_title_from_banner(input.banner);
    if (!input.title && title.empty()) title = input.fallback_title;
    return fill_web_page(input.stub, input.banner, input.image, title, first_screen(input.banner, input.image));
}

std::string upper_case(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

// DOS finds a program by a name of at most eight characters, a dot and
// COM.
void check_dos_name(const std::string& name, bool warnings_are_errors) {
    size_t dot = name.rfind('.');
    std::string stem = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : upper_case(name.substr(dot + 1));
    bool plain = !stem.empty() && stem.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                         "0123456789_-!#$%&'()@^{}~") == std::string::npos;
    if (plain && stem.size() <= 8 && extension == "COM") return;
    warn("DOS runs a .COM program by a name of at most 8 letters or digits, a dot and COM "
         "(for example GUIDE.COM); rename '" + name + "' before running it under DOS",
         warnings_are_errors);
}

// The Windows stub carries the terminal stub's image slot: the same fill.
const OutputKind kinds[] = {
    {"--terminal", "-o writes a terminal viewer, whatever its name", {nullptr}, "--stub", "terminal viewer", "pagina-viewer-stub", PAGINA_BUILD_TREE_STUB,
     program_stub_limit, 0777, false, nullptr, fill_program_slot, nullptr},
    {"--dos", "-o writes a DOS viewer; locations are written for where\nthe image lies in the DOS program",
     {".com", nullptr}, "--dos-stub", "DOS viewer", "pagina-dos-stub.bin", PAGINA_BUILD_TREE_DOS_STUB,
     dos_stub_limit, 0777, false, dos_image_location, fill_dos, check_dos_name},
    {"--html", "-o writes one self-contained HTML page (the web viewer)", {".html", ".htm", nullptr}, "--web-stub",
     "web viewer", "pagina-web-stub.html", PAGINA_BUILD_TREE_WEB_STUB, web_stub_limit, 0666, true, nullptr,
     fill_web, nullptr},
    {"--windows", "-o writes a Windows console viewer (x86-64 .EXE)", {".exe", nullptr}, "--windows-stub",
     "Windows viewer", "pagina-windows-stub.exe", PAGINA_BUILD_TREE_WINDOWS_STUB, program_stub_limit, 0777,
     false, nullptr, fill_program_slot, nullptr},
};
}  // namespace

std::span<const OutputKind> output_kinds() {
    return kinds;
}

const OutputKind& default_kind() {
    return kinds[0];
}

size_t index_of(const OutputKind& kind) {
    return static_cast<size_t>(&kind - kinds);
}

const OutputKind* kind_named_by(const std::string& output) {
    std::string name = output.substr(output.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return nullptr;
    std::string extension = upper_case(name.substr(dot));
    for (const OutputKind& kind : kinds) {
        for (const char* const* named = kind.extensions; *named; ++named) {
            if (extension == upper_case(*named)) return &kind;
        }
    }
    return nullptr;
}
