// What pagina-build reads: the source, the banner and the stub, each in
// bounded memory, and the list of files read, which no output may be.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/command_line.h"

struct NamedFile {
    std::string role;  // "the source", "the DOS viewer stub"
    std::string path;
};

std::vector<uint8_t> read_source_file(const CommandLine& line);
// The banner's bytes, from --banner or the first line of --banner-file;
// its messages printed, failing on an error.
std::vector<uint8_t> read_banner(const CommandLine& line);
// A stub as read, and the file it came from.
struct Stub {
    std::string path;
    std::vector<uint8_t> bytes;
};
// The kind's stub: the one given with its stub option, else the first
// found where the builder looks.
Stub read_stub(const CommandLine& line, const OutputKind& kind);

// The files read or to be read, which no output may be.
std::vector<NamedFile> files_read(const CommandLine& line);
