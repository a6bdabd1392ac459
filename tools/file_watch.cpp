#include "tools/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A save's writes, closes and renames come close together: the watch
// looks once they have stopped for this long (and at most after a bound).
constexpr int settle_ms = 40;
constexpr int settle_limit_ms = 500;
constexpr int poll_interval_ms = 200;
constexpr int notified_interval_ms = 500;

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

FileWatch::FileWatch(const std::vector<std::string>& paths) : paths_(paths) {
    notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd_ >= 0) {
        // Files written and closed, or renamed, moved or linked into the
        // folder. A folder that can't be watched leaves that file to the
        // looks.
        const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_MODIFY;
        for (const std::string& path : paths_) inotify_add_watch(notify_fd_, folder_of(path).c_str(), events);
    }
    for (const std::string& path : paths_) seen_.push_back(look(path));
}

FileWatch::~FileWatch() {
    if (notify_fd_ >= 0) close(notify_fd_);
}

int FileWatch::look_interval_ms() const {
    return notify_fd_ >= 0 ? notified_interval_ms : poll_interval_ms;
}

FileWatch::Seen FileWatch::look(const std::string& path) {
    struct stat info {};
    Seen seen;
    if (stat(path.c_str(), &info) != 0) return seen;
    seen.exists = true;
    seen.device = info.st_dev;
    seen.inode = info.st_ino;
    seen.size = info.st_size;
    seen.modified_ns = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    seen.changed_ns = int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    return seen;
}

void FileWatch::drain_notifications() {
    if (notify_fd_ < 0) return;
    alignas(struct inotify_event) char events[4096];
    bool any = false;
    while (read(notify_fd_, events, sizeof events) > 0) any = true;
    if (!any) return;
    // Wait for the save to settle: until the folder has been quiet for a
    // moment.
    for (int waited = 0; waited < settle_limit_ms; waited += settle_ms) {
        pollfd ready{notify_fd_, POLLIN, 0};
        if (poll(&ready, 1, settle_ms) <= 0) return;
        while (read(notify_fd_, events, sizeof events) > 0) {
        }
    }
}

bool FileWatch::changed() {
    drain_notifications();
    bool any = false;
    for (size_t i = 0; i < paths_.size(); ++i) {
        Seen now = look(paths_[i]);
        if (!now.exists || now == seen_[i]) continue;
        seen_[i] = now;
        any = true;
    }
    return any;
}
