#include "tools/build_inputs.h"

#include "tools/atomic_file.h"
#include "tools/build_failure.h"
#include "tools/build_messages.h"
#include "tools/stub_locator.h"

#include "document/image_format.h"

#ifndef PAGINA_BUILD_TREE_BUILDER
#define PAGINA_BUILD_TREE_BUILDER ""
#endif

namespace {
// The most an input can hold and still make a viewer. Every source byte
// gives at least one byte of text, and a UTF-8 character at most three
// (one that takes four has no code page 437 byte); a viewer holds about
// 60 KB of text. A banner is one line of 78 characters.
constexpr size_t source_limit = segment_size;
constexpr size_t utf8_source_limit = 3 * segment_size + 3;
constexpr size_t banner_file_limit = 4096;

// The stubs found where the builder looks by default.
std::vector<NamedFile> stubs_found;

// Reads an input in bounded memory; `too_large_reason` ends the message
// when it is larger than anything that can serve.
std::vector<uint8_t> read_input(const std::string& path, size_t limit, const std::string& too_large_reason) {
    std::vector<uint8_t> bytes;
    std::string error;
    bool too_large = false;
    if (!read_whole_file(path, limit, bytes, error, too_large)) fail(too_large ? error + too_large_reason : error);
    return bytes;
}

std::string stub_role(const OutputKind& kind) {
    return std::string("the ") + kind.what + " stub";
}

std::string found_stub(const OutputKind& kind) {
    std::vector<std::string> places = stub_places(kind.installed_stub, kind.build_tree_stub, PAGINA_BUILD_TREE_BUILDER);
    std::string path = first_regular_file(places);
    if (path.empty()) {
        std::string looked;
        for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
        fail("cannot find " + stub_role(kind) + " (looked for " + (looked.empty() ? "it" : looked) +
             "); give it with " + kind.stub_option);
    }
    stubs_found.push_back({stub_role(kind), path});
    return path;
}
}  // namespace

std::vector<uint8_t> read_source_file(const CommandLine& line) {
    return read_input(line.source, line.build.utf8 ? utf8_source_limit : source_limit,
                      "; a viewer holds at most about 60 KB of text");
}

std::vector<uint8_t> read_banner(const CommandLine& line) {
    std::string text;
    std::string name = "--banner";
    if (line.banner_file) {
        std::vector<uint8_t> bytes =
            read_input(*line.banner_file, banner_file_limit, "; a banner is one line of at most " + std::to_string(banner_text_length) + " characters");
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
        text.assign(bytes.begin(), bytes.end());
        name = *line.banner_file;
    } else if (line.banner_text) {
        text = *line.banner_text;
    }
    Diagnostics diagnostics;
    std::vector<uint8_t> banner = make_banner(text, line.build.utf8, diagnostics);
    if (line.build.warnings_are_errors) diagnostics.promote_warnings();
    report(name, diagnostics.sorted(), 0, false);
    return banner;
}

Stub read_stub(const CommandLine& line, const OutputKind& kind) {
    const std::string& given = line.stubs[index_of(kind)];
    std::string path = given.empty() ? found_stub(kind) : given;
    return {path, read_input(path, kind.stub_limit, "; that is no " + std::string(kind.what) + " stub")};
}

std::vector<NamedFile> files_read(const CommandLine& line) {
    std::vector<NamedFile> inputs{{"the source", line.source}};
    if (line.banner_file) inputs.push_back({"the banner file", *line.banner_file});
    for (const OutputKind& kind : output_kinds()) {
        const std::string& given = line.stubs[index_of(kind)];
        if (!given.empty()) inputs.push_back({stub_role(kind), given});
    }
    inputs.insert(inputs.end(), stubs_found.begin(), stubs_found.end());
    return inputs;
}
