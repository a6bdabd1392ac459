/*
 * Puts parts of the process's surroundings into a known state for a test and reads back what
 * happened there. The scoped classes save the old state in the constructor and put it back in the
 * destructor, so objects of the same kind must end in the reverse order of their making. StandInLp
 * builds on this: it writes a shell script into a TempDir, puts its folder first on PATH through a
 * ScopedEnv, and later reads the files the script left. The file helpers below serve both the
 * classes and the tests.
 */
#include "support/posix_fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
// Children go first, because rmdir takes only an empty directory. lstat keeps a symbolic link from
// being followed: the link itself is unlinked and its target stays. Failures are ignored, as this
// runs from a destructor.
void remove_tree(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        for (const std::string& name : directory_entries(path)) remove_tree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::string with_path(const std::string& directory) {
    const char* old = getenv("PATH");
    return directory + ":" + (old ? old : "/usr/bin:/bin");
}
}  // namespace

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the directory would land in the root.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pagina-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable, NUL-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    remove_tree(path_);
}

std::vector<std::string> TempDir::names() const {
    return directory_entries(path_);
}

// The old directory is stored before the change. When the constructor throws, no destructor runs,
// and none is needed because the directory has not changed yet.
ScopedCwd::ScopedCwd(const std::string& directory) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
    previous_ = buffer;
    if (chdir(directory.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedCwd::~ScopedCwd() {
    // Only reported, since an exception leaving a destructor would end the process.
    if (chdir(previous_.c_str()) != 0) std::perror("chdir back");
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // Kept apart from the value, so that a variable set to "" comes back as empty and one that was
    // unset is removed again.
    had_value_ = old != nullptr;
    // Copied before setenv or unsetenv, which may invalidate the pointer getenv gave.
    if (old) previous_ = old;
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (had_value_) {
        setenv(name_.c_str(), previous_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

StdoutCapture::StdoutCapture(const std::string& file) {
    // Text still in the stdio buffer belongs to the old output; unflushed, it would end up in the
    // capture file.
    std::fflush(stdout);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open capture file");
    saved_ = dup(1);
    // Descriptor 1 now refers to the file and, unlike fd, has no close-on-exec flag, so programs
    // started during the capture write there too.
    dup2(fd, 1);
    close(fd);
}

StdoutCapture::~StdoutCapture() {
    restore();
}

// May be called early to read the file within the scope; saved_ at -1 then turns the destructor's
// call into a no-op. The flush must come before dup2, or the last captured text would go to the
// real output.
void StdoutCapture::restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
}

// The script finds its folder from $0 and tags its working files with $$, the shell's process
// number. The "runs" line is written at the start, while the other records appear under their
// final names only after the input has ended and the delay has passed. A delay of "2" adds the
// line "sleep 2" between those two steps.
StandInLp::StandInLp(const TempDir& where, const char* delay_seconds)
    : dir_(where.file("lp-bin")), path_("PATH", with_path(where.file("lp-bin")).c_str()) {
    mkdir(dir_.c_str(), 0755);
    // Each run gathers its records under its own names and moves them into
    // place when its input has ended, so the files hold the whole record of
    // the run that finished last, even when two runs overlap.
    std::string delay = delay_seconds ? "sleep " + std::string(delay_seconds) + "\n" : "";
    write_whole_file(dir_ + "/lp",
                     "#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "echo run >> \"$here/runs\"\n"
                     "grep '^SigIgn:' /proc/$$/status > \"$here/signals.$$\"\n"
                     ": > \"$here/arguments.$$\"\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/arguments.$$\"; done\n"
                     "echo 'request id is stand-in-1 (1 file(s))'\n"
                     "echo 'lp: stand-in warning' >&2\n"
                     "cat > \"$here/input.$$\"\n" +
                         delay +
                         "mv \"$here/signals.$$\" \"$here/signals\"\n"
                         "mv \"$here/arguments.$$\" \"$here/arguments\"\n"
                         "mv \"$here/input.$$\" \"$here/input\"\n");
    // A file made through ofstream has no execute permission, and the PATH search needs it.
    chmod((dir_ + "/lp").c_str(), 0755);
}

// True as soon as a run has begun, even if its arguments and input are not yet in place.
bool StandInLp::ran() const {
    return file_exists(dir_ + "/runs");
}

// One line per started run; with no file the text is empty and the count is 0.
int StandInLp::runs() const {
    std::string lines = read_whole_file(dir_ + "/runs");
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

// An empty argument comes back as an empty string, but one holding a newline comes back as several
// entries.
std::vector<std::string> StandInLp::arguments() const {
    std::vector<std::string> out;
    std::istringstream lines(read_whole_file(dir_ + "/arguments"));
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

std::string StandInLp::input() const {
    return read_whole_file(dir_ + "/input");
}

bool StandInLp::started_with_sigpipe_ignored() const {
    // "SigIgn:\t0000000000001000": SIGPIPE (13) is bit 12.
    std::string line = read_whole_file(dir_ + "/signals");
    size_t tab = line.find_first_of("\t ");
    // The conversion stops at the newline after the hex digits. A run must have finished first:
    // with no signals file there is nothing to convert and stoull throws.
    unsigned long long mask = std::stoull(line.substr(tab + 1), nullptr, 16);
    return (mask >> 12) & 1;
}

// lstat looks at the entry itself, so a dangling symbolic link counts as existing.
bool file_exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A file that cannot be opened reads as "", the same as an empty one; read_required_bytes tells
// the two apart.
std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A directory that cannot be opened gives an empty list. Sorting is needed because readdir
// promises no order.
std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::string bytes = read_whole_file(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> read_required_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    const std::string bytes = out.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Does not descend into subdirectories. A symbolic link gets the marker even when it points to a
// regular file, because of lstat.
std::map<std::string, std::string> files_in(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const std::string& name : directory_entries(directory)) {
        struct stat info;
        const std::string path = directory + "/" + name;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            files[name] = read_whole_file(path);
        } else {
            files[name] = "(not a regular file)";
        }
    }
    return files;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    write_whole_file(path, std::string(bytes.begin(), bytes.end()));
}

// Appending by count keeps NUL bytes in the output. The command's exit status is dropped, and a
// failed popen gives "".
std::string shell_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}
