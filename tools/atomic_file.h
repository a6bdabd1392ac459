// Output files that appear whole or not at all: the bytes go to a
// temporary file beside the output, which is renamed into place only when
// everything is written. On any failure, or when the builder is stopped by
// a signal while writing, the temporary file is removed and an existing
// output is left as it was.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Gives an error text, or an empty string on success. The file gets `mode`
// less the umask.
std::string write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);

// Reads a whole file; false with an error text when it cannot.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
