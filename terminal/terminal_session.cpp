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

namespace {
int tty = -1;
termios saved_modes;
termios raw_modes;
// Set while the terminal is in raw mode; the signal handlers read it.
volatile sig_atomic_t modes_changed = 0;
volatile sig_atomic_t repaint_requested = 0;
// The signal handlers wake the key wait through this pipe.
int wake_pipe[2] = {-1, -1};

// Colours back to the terminal's own. Ended by a signal, the program may
// have been in the middle of a scroll: the scroll region is reset too,
// with the cursor saved and put back around it.
const char colour_reset[] = "\x1b[0m";
const char full_reset[] = "\x1b" "7" "\x1b[r" "\x1b" "8" "\x1b[0m";

// Async-signal-safe: only write and tcsetattr.
void restore_modes(bool in_signal) {
    if (!modes_changed) return;
    modes_changed = 0;
    const char* reset = in_signal ? full_reset : colour_reset;
    size_t length = in_signal ? sizeof full_reset - 1 : sizeof colour_reset - 1;
    ssize_t ignored = write(tty, reset, length);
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

// Stop from outside (Ctrl+Z is a key in raw mode): the terminal is put
// back while the program is stopped.
void on_stop_signal(int) {
    int saved_errno = errno;
    restore_modes(true);
    kill(getpid(), SIGSTOP);
    errno = saved_errno;
}

// Continued after a stop: raw mode again, and the screen painted again
// since the shell has used the terminal meanwhile.
void on_continue_signal(int) {
    int saved_errno = errno;
    if (tty >= 0 && !modes_changed) enter_raw_mode();
    repaint_requested = 1;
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

constexpr int ending_signals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,
    SIGILL,  SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2,
};

void install_signal_handlers() {
    for (int s : ending_signals) install(s, on_ending_signal, static_cast<int>(SA_RESETHAND));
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
}  // namespace

bool terminal_size(uint16_t& rows, uint16_t& columns) {
    winsize size;
    if (ioctl(tty, TIOCGWINSZ, &size) != 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

bool open_terminal(const char* program_name) {
    tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        fprintf(stderr, "%s: no terminal to show the document on (/dev/tty: %s)\n", program_name,
                strerror(errno));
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

bool take_repaint_request() {
    if (!repaint_requested) return false;
    repaint_requested = 0;
    drain_wake_pipe();
    return true;
}

InputWait wait_for_input(int timeout_ms) {
    pollfd waits[2] = {{tty, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int ready = poll(waits, 2, timeout_ms);
    if (ready < 0) return errno == EINTR ? InputWait::interrupted : InputWait::ended;
    if (ready == 0) return InputWait::timed_out;
    if (waits[0].revents != 0) return InputWait::ready;
    drain_wake_pipe();
    return InputWait::interrupted;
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
