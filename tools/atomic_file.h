// Output files that appear whole or not at all: the bytes go to a
// temporary file beside the output, which is renamed into place only when
// everything is written. On any failure, or when the builder is stopped by
// a signal meanwhile, the temporary file is removed and an existing output
// is left as it was.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// One output written to its temporary file; commit() puts it in place.
// Destroyed uncommitted, it removes the temporary file.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes the bytes to a temporary file beside path with `mode` less the
    // umask. Gives an error text, or an empty string.
    std::string write(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);
    // Renames the temporary file to the output path.
    std::string commit();

private:
    std::string path_;
    std::string temp_;
    int slot_ = -1;  // in the table the signal handler cleans up
};

// Writes one file whole: write() then commit().
std::string write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);

// Reads a whole file; false with an error text when it cannot.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
