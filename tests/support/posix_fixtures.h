// Pieces of the POSIX world that the print tests set up and look at: a
// scratch directory, the working directory, environment settings, standard
// output caught in a file, and a stand-in `lp` that records what it gets.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "posix/posix_dos_services.h"

// A fresh directory, removed with all it holds at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the directory, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

// Works in another directory for the scope.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& directory);
    ~ScopedCwd();

private:
    std::string previous_;
};

// Sets (or, with unset, removes) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_value_;
    std::string previous_;
};

// Sends file descriptor 1 into a file for the scope.
class StdoutCapture {
public:
    explicit StdoutCapture(const std::string& file);
    ~StdoutCapture();
    void restore();

private:
    int saved_ = -1;
};

// A stand-in `lp` first on PATH: a shell script that records its arguments
// (one per line), its standard input, and whether SIGPIPE was ignored when it
// started, in files next to it. Like the real one it talks on its standard
// output and error. With a delay it waits that long after its input ended
// before it records the input.
class StandInLp {
public:
    explicit StandInLp(const TempDir& where, const char* delay_seconds = nullptr);
    bool ran() const;
    int runs() const;
    std::vector<std::string> arguments() const;
    std::string input() const;
    bool started_with_sigpipe_ignored() const;

private:
    std::string dir_;
    ScopedEnv path_;
};

// Waits, reaping them, until the print spoolers the viewer started have
// ended (the viewer itself never waits for them); false when some still
// run after timeout_ms. Inline, so that only the tests that use it need
// the POSIX services linked.
inline bool wait_for_spoolers(int timeout_ms = 10000) {
    for (int waited = 0; reap_spoolers() > 0; waited += 5) {
        if (waited >= timeout_ms) return false;
        usleep(5000);
    }
    return true;
}

bool file_exists(const std::string& path);
std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);
// The bytes of a file that must be there: throws when it cannot be read.
std::vector<uint8_t> read_required_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Names in a directory, "." and ".." left out, sorted.
std::vector<std::string> directory_entries(const std::string& path);
// The bytes of every file in a directory, by name, to compare before and
// after something ran there; an entry that is no regular file is shown as
// "(not a regular file)".
std::map<std::string, std::string> files_in(const std::string& directory);

// The standard output of a shell command, its errors dropped.
std::string shell_output(const std::string& command);
