// Output files that appear whole or not at all, and inputs read in
// bounded memory.
//
// A regular output (or a new one) is written to a temporary file in the
// folder that will hold it, which is renamed into place only when
// everything is written. A symbolic link is written through: the file
// beside the link's final target is renamed onto that target, and the link
// stays. On any failure, or when the builder is stopped by a signal
// meanwhile, the temporary file is removed and an existing output is left
// as it was. An output that exists and is not a regular file (a device, a
// FIFO) is written in place, never replaced; "-" is standard output.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Where an output's bytes go, worked out from its name before anything is
// written.
struct OutputPlace {
    enum class Kind { replaced, in_place, standard_output };
    Kind kind = Kind::replaced;
    std::string folder;  // replaced: the folder of the final target
    std::string name;    // replaced: the target's name in that folder
};

// The place for an output name; false with an error text when the name
// can't be written (a folder, a folder that does not exist, a loop of
// links, a terminal).
bool place_of_output(const std::string& path, OutputPlace& place, std::string& error);

// What a name stands for, to tell whether two names are one file: an
// existing file's device and inode, or for a name that does not exist yet
// the full path it would be created at.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    bool operator==(const FileIdentity& other) const;
};
// The identity of a path ("-" for standard output when `output`, for
// standard input otherwise); false when it can't be told, and for a
// character device (a terminal, /dev/null), which loses nothing.
bool identity_of(const std::string& path, bool output, FileIdentity& identity);

// One output written to its temporary file; commit() puts it in place.
// Destroyed uncommitted, it removes the temporary file.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes the bytes to a temporary file beside the output, with the
    // permission bits of the file it will replace, or for a new output
    // `mode` less the umask; an output written in place or to standard
    // output only keeps the bytes for commit(). Gives an error text (which
    // names the output, never the temporary file), or an empty string.
    std::string write(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);
    // Renames the temporary file to the output, or writes the bytes in
    // place.
    std::string commit();
    // Whether commit() writes bytes (in place, standard output) rather
    // than renaming a file that is already written.
    bool writes_on_commit() const { return place_.kind != OutputPlace::Kind::replaced; }

private:
    std::string path_;
    OutputPlace place_;
    int folder_fd_ = -1;
    std::string temp_;  // the temporary file's name in the folder
    std::vector<uint8_t> bytes_;
    int slot_ = -1;  // in the table the signal handler cleans up
};

// The builder ignores SIGXFSZ from the start: a write past the file-size
// limit (ulimit -f) then fails with EFBIG, is reported as a full disk is,
// and leaves no part of an output behind.
void ignore_file_size_signal();
// In a child about to run another program: SIGXFSZ as the builder was
// started with it.
void restore_file_size_signal();
// What an errno value means, as strerror says; for EFBIG under a
// file-size limit, that limit.
std::string error_text(int error_number);

// Writes one file whole: write() then commit().
std::string write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);

// Reads a whole file ("-" is standard input), at most `limit` bytes; false
// with an error text when it cannot, or when the file holds more (then
// `too_large` is set and no more than limit + 1 bytes were read).
bool read_whole_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error,
                     bool& too_large);
