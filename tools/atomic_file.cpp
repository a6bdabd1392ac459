#include "tools/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// The temporary file being written, for the signal handler to remove.
char pending_temp[4096];
volatile sig_atomic_t temp_pending = 0;

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void remove_temp_and_die(int signal_number) {
    if (temp_pending) unlink(pending_temp);
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

class SignalCleanup {
public:
    explicit SignalCleanup(const std::string& temp) {
        std::strncpy(pending_temp, temp.c_str(), sizeof pending_temp - 1);
        temp_pending = 1;
        struct sigaction action {};
        action.sa_handler = remove_temp_and_die;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(cleanup_signals); ++i) {
            sigaction(cleanup_signals[i], &action, &previous_[i]);
        }
    }
    ~SignalCleanup() {
        for (size_t i = 0; i < std::size(cleanup_signals); ++i) {
            sigaction(cleanup_signals[i], &previous_[i], nullptr);
        }
        temp_pending = 0;
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    struct sigaction previous_[std::size(cleanup_signals)];
};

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

std::string write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    std::string temp = temp_pattern(path);
    if (temp.size() >= sizeof pending_temp) return "the output path is too long: " + path;
    int fd = mkstemp(temp.data());
    if (fd < 0) return system_error("cannot create a temporary file for", path);
    SignalCleanup cleanup(temp);
    std::string error;
    if (fchmod(fd, without_umask(mode)) != 0) {
        error = system_error("cannot set the mode of", temp);
    } else if (!write_all(fd, bytes)) {
        error = system_error("cannot write", temp);
    } else if (fsync(fd) != 0) {
        error = system_error("cannot write", temp);
    }
    if (::close(fd) != 0 && error.empty()) error = system_error("cannot write", temp);
    if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = system_error("cannot write", path);
    }
    if (!error.empty()) unlink(temp.c_str());
    return error;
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
