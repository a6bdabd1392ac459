// Notices when files change on disk, for pagina-build --watch. A save is a
// change however the editor makes it: written in place, or written as a
// new file renamed over the old one (so the folder is watched, not the
// file). The kernel's file notifications (inotify) wake the watch at once;
// where there are none, it looks every fifth of a second. Either way a
// file counts as changed when what stat() says of it (its inode, size and
// times) is no longer what it was at the last look, so a change through a
// symbolic link is seen too, if a little later.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class FileWatch {
public:
    explicit FileWatch(const std::vector<std::string>& paths);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // The descriptor that becomes readable on a change in a watched
    // folder; -1 where the watch polls.
    int descriptor() const { return notify_fd_; }
    // How long a wait may last before the files are looked at again.
    int look_interval_ms() const;
    // Whether a file changed since the last call (or since the watch
    // began). After a notification it waits for the save to settle (no
    // more events for a moment). A file that is missing is no change: an
    // editor may be between removing it and writing it anew.
    bool changed();

private:
    struct Seen {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modified_ns = 0;
        int64_t changed_ns = 0;
        bool operator==(const Seen&) const = default;
    };
    static Seen look(const std::string& path);
    void drain_notifications();

    std::vector<std::string> paths_;
    std::vector<Seen> seen_;
    int notify_fd_ = -1;
};
