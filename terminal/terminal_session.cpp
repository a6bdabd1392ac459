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
#include <time.h>
#include <unistd.h>

#include "posix/posix_dos_services.h"
#include "console/screen_model.h"
#include "terminal/frame_writer.h"
#include "terminal/screen_switches.h"
#include "terminal/terminal_sequences.h"
#include "terminal/terminfo.h"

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

// How the terminal's screen is taken and given back. Made once at opening,
// so the signal handlers only write it.
ScreenSwitches switches{};
// What follows text printed onto this terminal: its modes put back to
// their defaults, then the viewer's own modes again.
char after_print[256];
// Whether the terminal's erases, deletes and scrolls fill cells with the
// current background (terminfo's bce).
bool erases_in_colour = false;
// Whether it repeats the character before (terminfo's rep, as CSI n b).
bool repeats_character = false;

// The terminal row the shell's prompt comes on after the viewer: the
// status row, or the last row of a terminal too small for the screen.
// Kept by terminal_size, read by the signal handlers.
volatile sig_atomic_t prompt_row = screen_rows - 1;
// Set once the last frame left the cursor there, the screen kept.
volatile sig_atomic_t prompt_row_ready = 0;

// How long putting the terminal back may wait for a terminal that does
// not read: a stalled terminal must not keep the viewer from ending.
constexpr long leave_wait_ms = 300;

long milliseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Writes without blocking, waiting for the terminal at most leave_wait_ms
// in all; what it does not take by then is given up. Async-signal-safe:
// fcntl, write, poll and clock_gettime only.
void write_bounded(const char* bytes, size_t count) {
    int flags = fcntl(tty, F_GETFL);
    if (flags < 0) return;
    fcntl(tty, F_SETFL, flags | O_NONBLOCK);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(tty, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        long left = leave_wait_ms - milliseconds_since(start);
        if (left <= 0) break;
        pollfd writable{tty, POLLOUT, 0};
        poll(&writable, 1, static_cast<int>(left));
    }
    fcntl(tty, F_SETFL, flags);
}

// Whether our process group is the terminal's foreground group: only then
// may the viewer read, draw or change the modes. In the background the
// terminal is the shell's (or another job's), modes included.
// Async-signal-safe: one ioctl.
bool in_foreground() {
    pid_t group = tcgetpgrp(tty);
    return group >= 0 && group == getpgrp();
}

// Async-signal-safe. In the background nothing is touched: the modes
// there are no longer ours to put back. The frames keep a scroll region
// set, so on every way out it is reset (the cursor stays), the colours go
// back to the terminal's own and the normal screen comes back; the modes
// are put back whether the terminal took those bytes or not.
void restore_modes() {
    if (!modes_changed) return;
    modes_changed = 0;
    if (!in_foreground()) return;
    // The cursor first goes to the prompt row: a terminal that keeps the
    // page (no alternate screen, or one that ignores rmcup) then gets the
    // shell's prompt, "Stopped" or "Terminated" under it, not over it.
    uint8_t bytes[sequences::leave_to_prompt_row_size + screen_switch_capacity];
    sequences::Output out = sequences::buffer_output(bytes, sizeof bytes);
    sequences::put_leave_to_prompt_row(out, prompt_row, prompt_row_ready == 0);
    for (size_t i = 0; i < switches.leave_length; ++i) sequences::put(out, static_cast<uint8_t>(switches.leave[i]));
    write_bounded(reinterpret_cast<const char*>(bytes), out.length);
    tcsetattr(tty, TCSANOW, &saved_modes);
}

void enter_raw_mode() {
    if (tcsetattr(tty, TCSANOW, &raw_modes) != 0) return;
    modes_changed = 1;
    if (switches.enter_length > 0) write_output(reinterpret_cast<const uint8_t*>(switches.enter), switches.enter_length);
}

void wake_key_wait() {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
}

// Termination, hangup and fatal signals: the terminal is put back, then
// the signal takes its default action (the handler was reset on entry).
void on_ending_signal(int signal_number) {
    restore_modes();
    raise(signal_number);
}

void on_stop_signal(int);

// Ctrl+Z, or a stop from outside: the terminal is put back, then SIGTSTP
// takes its default action, so the shell sees an ordinary stop, and a
// group no shell can continue (an orphaned one) is not stopped at all.
// Continued, the handler is put back.
void on_stop_signal(int) {
    int saved_errno = errno;
    restore_modes();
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
    // No echo, no line editing, no flow control keys, no CR/NL translation
    // either way. Of the signal keys only the terminal's suspend key
    // (Ctrl+Z) keeps its meaning, as in every full-screen program: Ctrl+C
    // and Ctrl+backslash are keys. What was typed before a suspend stays
    // to be read after it.
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    modes.c_lflag |= ISIG | NOFLSH;
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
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

// Text printed onto the terminal goes onto it as the frames found it (the
// scroll region and colours they keep are left first, so it scrolls whole,
// in the terminal's own colours); what it may leave set (a character set,
// modes, a scroll region, colours) is put back after it, then the viewer's
// own modes. The screen is painted whole after it.
void share_terminal_with_prints() {
    const char* own_modes = switches.wheel_mode ? sequences::alternate_scroll_on : "";
    size_t length = sequences::after_print_sequence_length, own_length = strlen(own_modes);
    if (length + own_length > sizeof after_print) return;
    memcpy(after_print, sequences::after_print_sequence, length);
    memcpy(after_print + length, own_modes, own_length);
    length += own_length;
    set_terminal_print_bytes({sequences::leave_sequence, sequences::leave_sequence_length}, {after_print, length});
}

// What the terminal's description says: whether it erases in colour,
// whether it repeats a character (rep in its usual form, CSI n b), whether
// it is kitty (by TERM or by the description's names), and its alternate
// screen.
void read_description(const char* term) {
    bool described = terminfo::load(term);
    erases_in_colour =
        described && terminfo::boolean_capability(terminfo::back_color_erase) == terminfo::Lookup::present;
    char repeat[32];
    repeats_character = described &&
                        terminfo::string_capability(terminfo::repeat_char, repeat, sizeof repeat) ==
                            terminfo::Lookup::present &&
                        strcmp(repeat, "%p1%c\x1b[%p2%{1}%-%db") == 0;
    switches = choose_screen_switches(described, is_kitty(term, described));
    share_terminal_with_prints();
}

// A positive whole number from the environment, or 0.
uint16_t size_from_environment(const char* name) {
    const char* text = getenv(name);
    if (text == nullptr || text[0] == 0) return 0;
    long value = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (*c < '0' || *c > '9' || value > 9999) return 0;
        value = value * 10 + (*c - '0');
    }
    return value <= 9999 ? static_cast<uint16_t>(value) : 0;
}

}  // namespace

bool terminal_size(uint16_t& rows, uint16_t& columns) {
    winsize size;
    if (ioctl(tty, TIOCGWINSZ, &size) != 0) size.ws_row = size.ws_col = 0;
    rows = size.ws_row;
    columns = size.ws_col;
    if (rows == 0 || columns == 0) {
        // A terminal that does not know its size (a serial line): LINES
        // and COLUMNS, where they are set, say it.
        rows = size_from_environment("LINES");
        columns = size_from_environment("COLUMNS");
        if (rows == 0 || columns == 0) return false;
    }
    prompt_row = (rows < screen_rows ? rows : screen_rows) - 1;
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
    if (!terminfo::can_place_cursor(term)) {
        fprintf(stderr,
                "%s: the terminal (TERM=%s) cannot place the cursor; the viewer needs a "
                "full-screen terminal that shows UTF-8, such as xterm\n",
                program_name, term);
        close(tty);
        tty = -1;
        return false;
    }
    uint16_t rows = 0, columns = 0;
    if (!terminal_size(rows, columns)) {
        fprintf(stderr,
                "%s: the terminal's size is unknown (it reports none); set LINES and COLUMNS to "
                "its rows and columns, at least %d columns by %d rows\n",
                program_name, least_terminal_columns, least_terminal_rows);
        close(tty);
        tty = -1;
        return false;
    }
    if (rows < least_terminal_rows || columns < least_terminal_columns) {
        fprintf(stderr,
                "%s: the terminal has %u columns and %u rows; make the window at least %d "
                "columns by %d rows\n",
                program_name, columns, rows, least_terminal_columns, least_terminal_rows);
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
    read_description(term);
    install_signal_handlers();
    enter_raw_mode();
    set_output_is_console(output_is_this_terminal());
    return true;
}

void close_terminal() {
    restore_modes();
}

bool uses_alternate_screen() {
    return switches.alternate_screen;
}

bool terminal_erases_in_colour() {
    return erases_in_colour;
}

bool terminal_repeats_character() {
    return repeats_character;
}

void note_prompt_row_ready() {
    prompt_row_ready = 1;
}

void end_on_hangup() {
    restore_modes();
    exit(1);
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
        // Stopped and continued in the middle (Ctrl+Z while the terminal
        // was slow to read): the rest would land on the terminal's own
        // screen. It is dropped; the whole screen is painted again once
        // the terminal is the viewer's.
        if (continued) return true;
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
