#include "tools/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// The temporary files being written, for the signal handler to remove.
constexpr int max_pending = 4;
char pending_temp[max_pending][4096];
volatile sig_atomic_t pending_used[max_pending];
int handlers_installed = 0;

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction previous_actions[std::size(cleanup_signals)];

void remove_temps_and_die(int signal_number) {
    for (int i = 0; i < max_pending; ++i) {
        if (pending_used[i]) unlink(pending_temp[i]);
    }
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Takes a slot for a temporary file and, with the first, installs the
// handlers; gives -1 when all slots are taken.
int claim_slot(const std::string& temp) {
    for (int i = 0; i < max_pending; ++i) {
        if (pending_used[i]) continue;
        std::strncpy(pending_temp[i], temp.c_str(), sizeof pending_temp[i] - 1);
        pending_temp[i][sizeof pending_temp[i] - 1] = 0;
        pending_used[i] = 1;
        if (handlers_installed++ == 0) {
            struct sigaction action {};
            action.sa_handler = remove_temps_and_die;
            sigemptyset(&action.sa_mask);
            for (size_t s = 0; s < std::size(cleanup_signals); ++s) {
                sigaction(cleanup_signals[s], &action, &previous_actions[s]);
            }
        }
        return i;
    }
    return -1;
}

void release_slot(int slot) {
    if (slot < 0) return;
    pending_used[slot] = 0;
    if (--handlers_installed == 0) {
        for (size_t s = 0; s < std::size(cleanup_signals); ++s) {
            sigaction(cleanup_signals[s], &previous_actions[s], nullptr);
        }
    }
}

std::string system_error(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string temp_pattern(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".tmp.XXXXXX";
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t without_umask(mode_t mode) {
    mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}
}  // namespace

PendingFile::~PendingFile() {
    if (!temp_.empty()) unlink(temp_.c_str());
    release_slot(slot_);
}

std::string PendingFile::write(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    std::string temp = temp_pattern(path);
    if (temp.size() >= sizeof pending_temp[0]) return "the output path is too long: " + path;
    slot_ = claim_slot(temp);
    if (slot_ < 0) return "too many outputs at once";
    // No signal may come between the file's creation and the handler
    // knowing its name.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int fd = mkstemp(temp.data());
    std::strncpy(pending_temp[slot_], temp.c_str(), sizeof pending_temp[slot_] - 1);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return system_error("cannot create a temporary file for", path);
    temp_ = temp;
    path_ = path;
    std::string error;
    if (fchmod(fd, without_umask(mode)) != 0) {
        error = system_error("cannot set the mode of", temp);
    } else if (!write_all(fd, bytes) || fsync(fd) != 0) {
        error = system_error("cannot write", temp);
    }
    if (::close(fd) != 0 && error.empty()) error = system_error("cannot write", temp);
    return error;
}

std::string PendingFile::commit() {
    if (temp_.empty()) return "nothing to put in place";
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) return system_error("cannot write", path_);
    temp_.clear();
    release_slot(slot_);
    slot_ = -1;
    return {};
}

std::string write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    PendingFile file;
    std::string error = file.write(path, bytes, mode);
    return error.empty() ? file.commit() : error;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = system_error("cannot open", path);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        error = system_error("cannot read", path);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = system_error("cannot read", path);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}
