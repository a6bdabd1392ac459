/*
 * Puts a program's bytes where the system can execute them and starts it from there.
 * make_viewer_file tries a file in memory first and falls back to a new temporary folder, so a
 * ViewerFile holds either a descriptor or a path, and exec() goes by which one is set. remove()
 * clears both, so exec() has to come before it.
 */
#include "tools/viewer_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/atomic_file.h"

extern char** environ;

namespace {
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as failure too, or the loop could run forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file in memory, reopened read-only: a program can't be started from
// a file that is open for writing.
int program_in_memory(const std::vector<uint8_t>& program) {
    int fd = memfd_create("pagina-view", MFD_CLOEXEC);
    if (fd < 0) return -1;
    int readable = -1;
    if (write_all(fd, program) && fchmod(fd, 0500) == 0) {
        // Opening through /proc gives a second, independent descriptor, so the file lives on when
        // the writable one is closed below. If this fails, -1 sends make_viewer_file to the
        // temporary folder.
        readable = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    }
    ::close(fd);
    return readable;
}
}  // namespace

ViewerFile::ViewerFile(ViewerFile&& other) noexcept
    : fd_(other.fd_), folder_(std::move(other.folder_)), path_(std::move(other.path_)) {
    // The moved-from object's destructor still calls remove(); left set, these would close the
    // descriptor or delete the file the new owner uses.
    other.fd_ = -1;
    other.folder_.clear();
    other.path_.clear();
}

ViewerFile::~ViewerFile() { remove(); }

// The viewer runs under the builder's name, the one the user typed, which
// starts its messages.
void ViewerFile::exec() const {
    char name[] = "pagina-build";
    char* argv[] = {name, nullptr};
    if (fd_ >= 0) {
        fexecve(fd_, argv, environ);
    } else {
        execve(path_.c_str(), argv, environ);
    }
}

void ViewerFile::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // The file goes first, since rmdir takes only an empty folder. The cleared fields make a
    // second call do nothing.
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
    path_.clear();
    folder_.clear();
}

ViewerFile make_viewer_file(const std::vector<uint8_t>& program, std::string& error) {
    ViewerFile file;
    file.fd_ = program_in_memory(program);
    if (file.fd_ >= 0) return file;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pagina-view-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern is the real folder from here on.
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary folder " + pattern + " for the viewer: " + std::strerror(errno);
        return file;
    }
    file.folder_ = pattern;
    file.path_ = pattern + "/viewer";
    int fd = ::open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    bool written = fd >= 0 && write_all(fd, program);
    // close is checked as well, because some file systems report a failed write only then.
    if (fd < 0 || !written || ::close(fd) != 0) {
        error = "cannot write the viewer to " + file.path_ + ": " + error_text(errno);
        file.remove();
    }
    return file;
}
