/*
 * Keeps the terminal's modes as they were at construction and puts them back when a viewer was
 * killed by a signal before it could do so itself. A SavedTerminal must therefore exist before the
 * viewer starts, and put_back_after takes the status that waiting for it gave.
 */
#include "tools/terminal_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/screen_switches.h"
#include "terminal/terminal_sequences.h"
#include "terminal/terminfo.h"

namespace {
bool same_modes(const termios& a, const termios& b) {
    // Compared field by field, since a memcmp of the whole struct would also compare any padding.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What the viewer writes on its way out, chosen as its session chooses it.
std::string viewer_leave_bytes() {
    const char* term = std::getenv("TERM");
    const bool described = terminfo::load(term);
    ScreenSwitches switches = choose_screen_switches(described, is_kitty(term, described));
    if (!switches.alternate_screen) return sequences::leave_sequence;
    return sequences::leave_keeping_save_slot + std::string(switches.leave, switches.leave_length);
}

// Writes to the terminal (opened without blocking), waiting for it a
// bounded time in all: a terminal that does not read keeps nothing here.
void write_bounded(int fd, const std::string& bytes) {
    constexpr int wait_ms = 300;
    size_t done = 0;
    // At most 30 waits of up to 10 ms each. Interrupted calls count too, so signals cannot prolong
    // the loop; writes that make progress do not.
    for (int waits = 0; done < bytes.size() && waits < wait_ms / 10;) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd writable{fd, POLLOUT, 0};
            poll(&writable, 1, 10);
            ++waits;
        } else {
            return;
        }
    }
}
}  // namespace

SavedTerminal::SavedTerminal() {
    // O_NONBLOCK lets write_bounded see EAGAIN instead of hanging, and O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty_ >= 0 && tcgetattr(tty_, &saved_) != 0) {
        ::close(tty_);
        tty_ = -1;
    }
}

SavedTerminal::~SavedTerminal() {
    if (tty_ >= 0) ::close(tty_);
}

void SavedTerminal::put_back_after(int wait_status) {
    // A background process group must not touch the terminal: setting modes from there could stop
    // it with SIGTTOU.
    if (tty_ < 0 || !WIFSIGNALED(wait_status) || tcgetpgrp(tty_) != getpgrp()) return;
    termios now {};
    // Unchanged modes mean there is nothing to undo, so no leave bytes are written either.
    if (tcgetattr(tty_, &now) != 0 || same_modes(now, saved_)) return;
    write_bounded(tty_, viewer_leave_bytes());
    // TCSANOW does not wait for pending output, so a terminal that has stopped reading cannot
    // block this.
    tcsetattr(tty_, TCSANOW, &saved_);
}
