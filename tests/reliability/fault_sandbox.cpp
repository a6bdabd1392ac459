/*
 * Runs a test body in a forked child while the parent polls for its end and kills it at a
 * deadline. The mount helpers run inside that child, so a filesystem they set up disappears with
 * it. A helper that cannot set up its fault sends the reason down a pipe and exits with a reserved
 * status, which the parent turns into the outcome's skipped text.
 */
#include "fault_sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/posix_fixtures.h"

namespace {
constexpr int skip_status = 77;
// Write end of the reason pipe, set only in the child; -1 elsewhere, so skip_in_child then writes
// nothing.
int skip_pipe = -1;

// An unprivileged process may still get mounts of its own inside a user
// namespace in which it is root.
bool enter_user_namespace() {
    // Read before unshare: in the new namespace the ids are unmapped until the maps below are
    // written.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // The kernel refuses an unprivileged gid_map write until setgroups is denied, so this comes
    // first.
    write_whole_file("/proc/self/setgroups", "deny");
    write_whole_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_whole_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    return true;
}

double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
}  // namespace

ChildOutcome run_in_child(const std::function<void()>& body, int deadline_seconds) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return outcome;
    // Text still buffered at the fork would be printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        // A group of its own, so that a hung child goes with everything it started.
        setpgid(0, 0);
        close(fds[0]);
        skip_pipe = fds[1];
        body();
        std::fflush(stdout);
        // _exit skips the exit handlers and static destructors the child inherited from the test
        // program.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(fds[1]);
    // Set on both sides of the fork, so the group exists whichever process runs first.
    if (child > 0) setpgid(child, child);
    if (child < 0) {
        close(fds[0]);
        return outcome;
    }
    const double deadline = now_seconds() + deadline_seconds;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            outcome.finished = true;
            break;
        }
        if (now_seconds() > deadline) {
            // The negative pid reaches the whole group; finished stays false, which marks the
            // child as hung.
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(5000);
    }
    if (outcome.finished) {
        outcome.signalled = WIFSIGNALED(status);
        outcome.signal = outcome.signalled ? WTERMSIG(status) : 0;
        outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (outcome.exit_status == skip_status) {
            char buffer[512];
            // The child has already exited, so this cannot wait for it. A reason over 512 bytes is
            // cut, and an empty one becomes "skipped" so the test still skips.
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            outcome.skipped = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "skipped";
        }
    }
    close(fds[0]);
    return outcome;
}

void skip_in_child(const std::string& why) {
    if (skip_pipe >= 0) {
        ssize_t written = write(skip_pipe, why.data(), why.size());
        (void)written;
    }
    std::fflush(stdout);
    _exit(skip_status);
}

void enter_private_mounts() {
    // Root gets a mount namespace directly; others need the user namespace first.
    if (unshare(CLONE_NEWNS) != 0 && !enter_user_namespace()) {
        skip_in_child(std::string("no mount namespace of its own: ") + std::strerror(errno));
    }
    // Nothing mounted here may reach the rest of the system.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        skip_in_child(std::string("cannot make the mounts private: ") + std::strerror(errno));
    }
}

void mount_small_filesystem(const std::string& directory, size_t bytes) {
    enter_private_mounts();
    mkdir(directory.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        skip_in_child(std::string("cannot mount a small tmpfs: ") + std::strerror(errno));
    }
}

void remount_read_only(const std::string& directory) {
    if (mount("tmpfs", directory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        skip_in_child(std::string("cannot remount read-only: ") + std::strerror(errno));
    }
}

void fill_filesystem(const std::string& file) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << file;
    const std::string block(512, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // What is left is smaller than a block: take it byte by byte.
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
}

bool set_immutable(const std::string& path, bool on) {
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Changes one bit of the flags just read, keeping the file's other attributes.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}
