#include "terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/posix_dos_services.h"
#include "console/screen_model.h"
#include "terminal/terminal_sequences.h"

namespace {
int tty = -1;
termios saved_modes;
termios raw_modes;
// Set while the terminal is in raw mode for us: the viewer holds it. The
// signal handlers read it.
volatile sig_atomic_t modes_changed = 0;
volatile sig_atomic_t repaint_requested = 0;
// Set by SIGCONT: whether the terminal is ours again is found out in the
// key loop, not in the handler.
volatile sig_atomic_t continued = 0;
// How often the viewer looks whether the terminal is its own again while
// it is in the background.
constexpr int background_check_ms = 200;
// The signal handlers wake the key wait through this pipe.
int wake_pipe[2] = {-1, -1};

// Whether our process group is the terminal's foreground group: only then
// may the viewer read, draw or change the modes. In the background the
// terminal is the shell's (or another job's), modes included.
// Async-signal-safe: one ioctl.
bool in_foreground() {
    pid_t group = tcgetpgrp(tty);
    return group >= 0 && group == getpgrp();
}

// Async-signal-safe: only write and tcsetattr. In the background nothing is
// touched: the modes there are no longer ours to put back. The frames keep
// a scroll region set, so on every way out it is reset (the cursor stays),
// and the colours go back to the terminal's own.
void restore_modes(bool) {
    if (!modes_changed) return;
    modes_changed = 0;
    if (!in_foreground()) return;
    ssize_t ignored = write(tty, sequences::leave_sequence, sequences::leave_sequence_length);
    (void)ignored;
    tcsetattr(tty, TCSANOW, &saved_modes);
}

void enter_raw_mode() {
    if (tcsetattr(tty, TCSANOW, &raw_modes) == 0) modes_changed = 1;
}

void wake_key_wait() {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
}

// Termination, hangup and fatal signals: the terminal is put back, then
// the signal takes its default action (the handler was reset on entry).
void on_ending_signal(int signal_number) {
    restore_modes(true);
    raise(signal_number);
}

void on_stop_signal(int);

// Stop from outside (Ctrl+Z is a key in raw mode): the terminal is put
// back, then SIGTSTP takes its default action, so the shell sees an
// ordinary stop, and a group no shell can continue (an orphaned one) is
// not stopped at all. Continued, the handler is put back.
void on_stop_signal(int) {
    int saved_errno = errno;
    restore_modes(true);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &action, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    action.sa_handler = on_stop_signal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
    errno = saved_errno;
}

// Continued after a stop, in the foreground (fg) or the background (bg):
// the key loop finds out which (take_terminal).
void on_continue_signal(int) {
    int saved_errno = errno;
    continued = 1;
    wake_key_wait();
    errno = saved_errno;
}

void on_resize_signal(int) {
    int saved_errno = errno;
    repaint_requested = 1;
    wake_key_wait();
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;  // ignored by whoever started us (nohup): keep it so
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// The signals whose default action does not end the process: it ignores
// them, stops or continues. Every other signal, the real-time ones and any
// the system adds included, ends it, so it gets the handler that puts the
// terminal back first. SIGKILL and SIGSTOP cannot be caught; SIGPIPE is
// ignored from the start.
bool default_action_ends_process(int signal_number) {
    switch (signal_number) {
        case SIGCHLD: case SIGURG: case SIGWINCH: case SIGCONT:
        case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU:
        case SIGKILL: case SIGPIPE:
            return false;
        default:
            return true;
    }
}

void install_signal_handlers() {
    for (int s = 1; s < NSIG; ++s) {
        // Numbers the C library keeps for itself are refused by sigaction.
        if (default_action_ends_process(s)) install(s, on_ending_signal, static_cast<int>(SA_RESETHAND));
    }
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    install(SIGWINCH, on_resize_signal, SA_RESTART);
}

termios raw_version(termios modes) {
    // No echo, no line editing, no signal keys (Ctrl+C, Ctrl+Z and Ctrl+backslash
    // are keys); no flow control keys, no CR/NL translation either way.
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Standard output is this same terminal when it is a terminal of our
// session: the print prompt then goes through the screen model.
bool output_is_this_terminal() {
    if (!isatty(1)) return false;
    pid_t session = tcgetsid(tty);
    return session >= 0 && tcgetsid(1) == session;
}

bool open_wake_pipe() {
    if (pipe(wake_pipe) != 0) return false;
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// ---- Whether the terminal can place the cursor ------------------------------

// The compiled terminal description of a name, looked for where the
// terminfo library looks: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty
// entry standing for the system folders), the system folders. Reads the
// start of the file, which holds the capability tables; gives its length,
// or 0 when there is none.
constexpr size_t description_capacity = 4096;
uint8_t description[description_capacity];

size_t read_description_in(const char* folder, size_t folder_length, const char* name) {
    char path[1024];
    size_t name_length = strlen(name);
    if (folder_length == 0 || folder_length + name_length + 4 > sizeof path) return 0;
    memcpy(path, folder, folder_length);
    size_t at = folder_length;
    path[at++] = '/';
    path[at++] = name[0];
    path[at++] = '/';
    memcpy(path + at, name, name_length + 1);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Some systems name the letter folders by the letter's hex code.
        static const char hex[] = "0123456789abcdef";
        uint8_t letter = static_cast<uint8_t>(name[0]);
        char hex_path[1024];
        memcpy(hex_path, path, folder_length + 1);
        size_t h = folder_length + 1;
        hex_path[h++] = hex[letter >> 4];
        hex_path[h++] = hex[letter & 15];
        hex_path[h++] = '/';
        memcpy(hex_path + h, name, name_length + 1);
        fd = open(hex_path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
    }
    ssize_t length = read(fd, description, sizeof description);
    close(fd);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

size_t read_description_in_list(const char* list, const char* name) {
    static const char* const system_folders[] = {"/etc/terminfo", "/lib/terminfo",
                                                 "/usr/share/terminfo", "/usr/lib/terminfo"};
    const char* start = list;
    for (;;) {
        const char* end = strchr(start, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - start) : strlen(start);
        size_t found = 0;
        if (length == 0) {
            for (const char* folder : system_folders) {
                found = read_description_in(folder, strlen(folder), name);
                if (found > 0) break;
            }
        } else {
            found = read_description_in(start, length, name);
        }
        if (found > 0 || end == nullptr) return found;
        start = end + 1;
    }
}

size_t read_description(const char* name) {
    const char* own = getenv("TERMINFO");
    if (own != nullptr && own[0] != 0) {
        size_t found = read_description_in(own, strlen(own), name);
        if (found > 0) return found;
    }
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != 0) {
        char folder[1024];
        int length = snprintf(folder, sizeof folder, "%s/.terminfo", home);
        if (length > 0 && static_cast<size_t>(length) < sizeof folder) {
            size_t found = read_description_in(folder, static_cast<size_t>(length), name);
            if (found > 0) return found;
        }
    }
    const char* dirs = getenv("TERMINFO_DIRS");
    return read_description_in_list(dirs != nullptr ? dirs : "", name);
}

uint16_t little_endian_word(size_t at) {
    return static_cast<uint16_t>(description[at] | (description[at + 1] << 8));
}

enum class Addressing { can, cannot, unknown };

// Whether a compiled description (the 16-bit and the 32-bit number format)
// has the cursor_address string, capability 10 of the string table.
Addressing description_addressing(size_t length) {
    constexpr uint16_t magic_16 = 0432;
    constexpr uint16_t magic_32 = 01036;
    constexpr uint16_t cursor_address = 10;
    if (length < 12) return Addressing::unknown;
    uint16_t magic = little_endian_word(0);
    if (magic != magic_16 && magic != magic_32) return Addressing::unknown;
    size_t number_size = magic == magic_32 ? 4 : 2;
    size_t names = little_endian_word(2);
    size_t booleans = little_endian_word(4);
    size_t numbers = little_endian_word(6);
    size_t strings = little_endian_word(8);
    size_t at = 12 + names + booleans;
    if (at % 2 != 0) ++at;
    at += numbers * number_size;
    if (strings <= cursor_address) return Addressing::cannot;
    at += 2 * cursor_address;
    if (at + 2 > length) return Addressing::unknown;
    // Absent (-1) and cancelled (-2) both read as a negative offset.
    return static_cast<int16_t>(little_endian_word(at)) >= 0 ? Addressing::can : Addressing::cannot;
}

// A terminal named "dumb", or described as unable to place its cursor,
// cannot show the screen. With no name or no description the terminal is
// taken as able (the sequences sent are the common ANSI ones).
bool terminal_can_place_cursor(const char* term) {
    if (term == nullptr || term[0] == 0) return true;
    if (strcmp(term, "dumb") == 0) return false;
    if (strchr(term, '/') != nullptr || strcmp(term, ".") == 0 || strcmp(term, "..") == 0) return true;
    size_t length = read_description(term);
    return description_addressing(length) != Addressing::cannot;
}
}  // namespace

bool terminal_size(uint16_t& rows, uint16_t& columns) {
    winsize size;
    if (ioctl(tty, TIOCGWINSZ, &size) != 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

bool open_terminal(const char* program_name) {
    // A standard output or error whose reader went away must not end the
    // viewer, nor leave the terminal raw: writes there then fail with EPIPE.
    signal(SIGPIPE, SIG_IGN);
    tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        fprintf(stderr, "%s: no terminal to show the document on (/dev/tty: %s)\n", program_name,
                strerror(errno));
        return false;
    }
    const char* term = getenv("TERM");
    if (!terminal_can_place_cursor(term)) {
        fprintf(stderr,
                "%s: the terminal (TERM=%s) cannot place the cursor; the viewer needs a "
                "full-screen terminal that shows UTF-8, such as xterm\n",
                program_name, term);
        close(tty);
        tty = -1;
        return false;
    }
    uint16_t rows = 0, columns = 0;
    if (!terminal_size(rows, columns) || rows < screen_rows || columns < screen_columns) {
        fprintf(stderr,
                "%s: the terminal has %u columns and %u rows; the viewer needs at least %d "
                "columns and %d rows\n",
                program_name, columns, rows, screen_columns, screen_rows);
        close(tty);
        tty = -1;
        return false;
    }
    if (tcgetattr(tty, &saved_modes) != 0 || !open_wake_pipe()) {
        fprintf(stderr, "%s: cannot use the terminal: %s\n", program_name, strerror(errno));
        close(tty);
        tty = -1;
        return false;
    }
    raw_modes = raw_version(saved_modes);
    install_signal_handlers();
    enter_raw_mode();
    set_output_is_console(output_is_this_terminal());
    return true;
}

void close_terminal() {
    restore_modes(false);
}

void end_on_hangup() {
    restore_modes(false);
    exit(0);
}

bool take_terminal() {
    if (tty < 0) return false;
    if (continued) {
        continued = 0;
        // Continued after a stop the viewer could not see coming (SIGSTOP)
        // or one it saw: either way the shell has had the terminal and set
        // its own modes. In the background (bg) they are not ours to touch;
        // in the foreground (fg) they are taken again below.
        modes_changed = 0;
    }
    if (!modes_changed && in_foreground()) {
        // In the foreground again (fg), whatever the shell did meanwhile:
        // raw mode again and the whole screen painted again.
        enter_raw_mode();
        repaint_requested = 1;
    }
    return modes_changed != 0;
}

bool take_repaint_request() {
    if (!repaint_requested) return false;
    repaint_requested = 0;
    drain_wake_pipe();
    return true;
}

InputWait wait_for_input(int timeout_ms) {
    if (!take_terminal()) {
        // A terminal that hung up has no foreground group to ask for.
        if (tcgetpgrp(tty) < 0 && errno != EINTR) return InputWait::ended;
        // Not ours: no read (SIGTTIN would stop us), only a wait for the
        // continue signal, looking again now and then in case the terminal
        // was given back without one.
        pollfd wake{wake_pipe[0], POLLIN, 0};
        int ready = poll(&wake, 1, background_check_ms);
        if (ready > 0) drain_wake_pipe();
        return InputWait::interrupted;
    }
    pollfd waits[2] = {{tty, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int ready = poll(waits, 2, timeout_ms);
    if (ready < 0) return errno == EINTR ? InputWait::interrupted : InputWait::ended;
    if (ready == 0) return InputWait::timed_out;
    // A signal first: after a continue the terminal may no longer be ours,
    // and a read in the background would stop the viewer (SIGTTIN).
    if (waits[1].revents != 0) {
        drain_wake_pipe();
        return InputWait::interrupted;
    }
    return InputWait::ready;
}

ssize_t read_input(uint8_t* bytes, size_t capacity) {
    ssize_t n = read(tty, bytes, capacity);
    if (n > 0) return n;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return -1;  // end of input, or the terminal hung up (EIO)
}

bool write_output(const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(tty, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}
