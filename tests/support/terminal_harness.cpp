/*
 * Runs a program under test in a child process and collects what it writes, either through a
 * pseudo-terminal or through two pipes. In a TerminalSession, start opens the terminal and forks.
 * After that, output moves only when a call pumps it: pump reads the master side and feed hands
 * the bytes to both the raw log and the emulator. The waits are loops around pump with a deadline
 * on the steady clock, and key presses go the other way through send. pid_ is positive only while
 * the child has not been reaped, which the signalling, waiting and cleanup code relies on.
 */
#include "support/terminal_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

extern char** environ;

namespace pagina_test {

namespace {
int elapsed_ms(Clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Builds the child's environment from three sources: inherited entries that nothing overrides,
// then the test's own entries, then the defaults. Inherited entries are dropped rather than
// followed by a second one of the same name, because which duplicate a program would see is not
// certain.
std::vector<std::string> child_environment(const SessionOptions& options) {
    std::vector<std::string> env;
    auto overridden = [&](const std::string& entry) {
        std::string name = entry.substr(0, entry.find('='));
        // COLORTERM too: the viewer chooses its colours by it, and a test
        // says which it wants.
        if (name == "TERM" || name == "COLUMNS" || name == "LINES" || name == "COLORTERM" ||
            name == "PAGINA_KEEP_SCREEN") {
            return true;
        }
        for (const std::string& e : options.environment) {
            if (e.substr(0, e.find('=')) == name) return true;
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
        if (!overridden(*e)) env.push_back(*e);
    }
    bool has_term = false;
    for (const std::string& e : options.environment) {
        env.push_back(e);
        // Matches only at the start of the entry, so "COLORTERM=truecolor" does not count as a
        // TERM setting.
        if (e.rfind("TERM=", 0) == 0) has_term = true;
    }
    if (!has_term) env.push_back("TERM=xterm-256color");
    if (options.keep_screen) env.push_back("PAGINA_KEEP_SCREEN=1");
    return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve has
// used them. The closing null is what execve takes as the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// An exit status of 3 gives 3, and an end by SIGKILL (9) gives 128 + 9 = 137. A program that
// itself exits with 137 looks the same here; wait_status() tells them apart.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Ignored signals and the signal mask survive exec, so without this the program would start with
// whatever the test runner had set. SIGKILL and SIGSTOP are left out because their handling cannot
// be changed.
void reset_signals_for_child() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
    }
}

std::string run_stty(const std::string& device) {
    // Error text is read along with the output, so a failing stty shows up in the returned string.
    std::string command = "stty -g -F " + device + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
}  // namespace

// The first emulator only makes screen() valid before start, which replaces it; a reference taken
// from screen() before start must not be used afterwards.
TerminalSession::TerminalSession() : terminal_(new VirtualTerminal(25, 80)) {}

TerminalSession::~TerminalSession() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    delete terminal_;
}

bool TerminalSession::start(const std::string& path, const SessionOptions& options) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.size_unknown ? 0 : options.rows);
    size.ws_col = static_cast<unsigned short>(options.size_unknown ? 0 : options.columns);
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, &size) != 0) return false;
    slave_name_ = name;
    // Neither end may leak into other programs the tests start: a stray copy of the master would
    // keep the terminal from hanging up when hang_up closes ours.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Taken before the fork, so that it shows the settings the program has not touched yet.
    initial_settings_ = run_stty(slave_name_);
    delete terminal_;
    terminal_ = new VirtualTerminal(options.rows, options.columns);

    std::vector<std::string> env = child_environment(options);
    std::vector<std::string> args{path};
    for (const std::string& a : options.arguments) args.push_back(a);
    std::vector<char*> envp = pointers(env);
    std::vector<char*> argv = pointers(args);

    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // From here to execve the code runs in the child, which leaves only through execve or
        // _exit, never by returning into the test. Status 126 means that the setup failed, 127
        // that the program could not be executed.
        reset_signals_for_child();
        close(master_);
        int slave = dup(slave_);
        // Starts a new session, makes the slave its controlling terminal and puts it on
        // descriptors 0, 1 and 2. It closes the descriptor it is given, hence the duplicate.
        if (login_tty(slave) != 0) _exit(126);
        if (!options.stdout_path.empty()) {
            int out = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(126);
            dup2(out, 1);
            close(out);
        }
        // Must follow the signal reset, which would undo it; an ignored signal stays ignored
        // through execve.
        if (options.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
        rlimit no_core{0, 0};  // a test's deliberate crash leaves no core file
        setrlimit(RLIMIT_CORE, &no_core);
        // Comes after the output file is opened, so a relative stdout_path counts from the test's
        // directory, while a relative program path counts from the new one.
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
            _exit(126);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    last_output_ = Clock::now();
    return true;
}

// The terminal may take only part of the bytes at once, so the loop goes on from done. An
// interrupted write is tried again; on other errors the rest is left unsent. After hang_up it does
// nothing.
void TerminalSession::send(const std::string& bytes) {
    size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// The emulator knows the program's key modes only from output already pumped, so wait for the
// program's first frame before pressing keys that depend on them.
void TerminalSession::press(VTermKey key, VTermModifier modifiers) {
    send(terminal_->key_bytes(key, modifiers));
}

void TerminalSession::type(const std::string& text) {
    // unsigned char keeps bytes from 0x80 up from turning negative. Each byte is sent on its own,
    // so a UTF-8 sequence is not treated as one character.
    for (unsigned char c : text) send(terminal_->character_bytes(c));
}

void TerminalSession::feed(const char* bytes, size_t count) {
    // When the bytes came, before the emulator's time spent on them.
    last_output_ = Clock::now();
    output_.append(bytes, count);
    terminal_->feed(reinterpret_cast<const uint8_t*>(bytes), count);
}

// Waits for the first bytes only, then takes what is already there. The poll with timeout 0 before
// each further read keeps read from blocking once the terminal is drained. After hang_up it
// returns false at once, without waiting.
bool TerminalSession::pump(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    bool got = false;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        feed(buffer, static_cast<size_t>(n));
        got = true;
        pollfd again{master_, POLLIN, 0};
        if (poll(&again, 1, 0) <= 0) break;
    }
    return got;
}

// The quiet time counts from the call, so a program that writes nothing gives true after quiet_ms.
// One that keeps writing at shorter gaps gives false at timeout_ms.
bool TerminalSession::wait_quiet(int quiet_ms, int timeout_ms) {
    Clock::time_point start = Clock::now();
    Clock::time_point last = Clock::now();
    while (elapsed_ms(start) < timeout_ms) {
        if (pump(5)) {
            last = Clock::now();
        } else if (elapsed_ms(last) >= quiet_ms) {
            return true;
        }
    }
    return false;
}

bool TerminalSession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    Clock::time_point start = Clock::now();
    for (;;) {
        // Tested before the deadline, so the condition is checked at least once even with a
        // timeout of 0, and output from the last pump still counts.
        if (condition()) return true;
        if (elapsed_ms(start) >= timeout_ms) return false;
        pump(10);
    }
}

bool TerminalSession::wait_for_text(int row, const std::string& text, int timeout_ms) {
    return wait_until([&] { return row_text(row).find(text) != std::string::npos; }, timeout_ms);
}

void TerminalSession::resize(int rows, int columns, bool clear_screen) {
    // The emulator changes before the ioctl, because that call sends SIGWINCH and the program may
    // redraw for the new size at once.
    terminal_->resize(rows, columns);
    if (clear_screen) terminal_->clear();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::signal(int signal_number) {
    if (pid_ > 0) ::kill(pid_, signal_number);
}

void TerminalSession::hang_up() {
    if (master_ >= 0) close(master_);
    // The value -1 turns later send and pump calls into no-ops and keeps the destructor from
    // closing the descriptor twice.
    master_ = -1;
    // The settings stay readable through our own slave descriptor; close
    // it too, so the terminal is fully gone as when a window is closed.
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
}

std::optional<int> TerminalSession::wait_exit(int timeout_ms) {
    return wait_for_end(timeout_ms, true);
}

std::optional<int> TerminalSession::wait_exit_unread(int timeout_ms) {
    return wait_for_end(timeout_ms, false);
}

std::optional<int> TerminalSession::wait_for_end(int timeout_ms, bool reading) {
    // Once the child is reaped, its number may belong to another process, so later calls answer
    // from the stored status.
    if (pid_ <= 0) return decode_status(wait_status_);
    Clock::time_point start = Clock::now();
    for (;;) {
        int status;
        rusage usage{};
        // wait4 reaps the child and reports its CPU time in the same step; WNOHANG lets the loop
        // go on reading, so the program does not block on a full terminal.
        pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            // The last output may still be in the terminal after the program has ended. Our open
            // slave descriptor prevents an end-of-file, so 20 ms without output is taken as the
            // end.
            while (reading && pump(20)) {
            }
            wait_status_ = status;
            // User and system time together: 1 s and 500000 µs add up to 1.5.
            cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            pid_ = -1;
            return decode_status(status);
        }
        if (elapsed_ms(start) >= timeout_ms) return std::nullopt;
        // Sleeps only when nothing was read. This also keeps the loop from spinning after hang_up,
        // when pump returns immediately.
        if (!reading || !pump(10)) usleep(2000);
    }
}

std::string TerminalSession::stty_settings() const {
    return run_stty(slave_name_);
}

DetachedRun run_without_terminal(const std::string& path, int timeout_ms) {
    DetachedRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return run;
    pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        reset_signals_for_child();
        // A new session has no controlling terminal, so the program cannot reach the tests' one
        // through /dev/tty.
        setsid();
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execv(path.c_str(), argv);
        _exit(127);
    }
    // The parent's copies of the write ends must go, or the reads below would never see the end of
    // the output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    Clock::time_point start = Clock::now();
    // Both pipes are polled together, since a program blocked on a full error pipe would never
    // finish its standard output.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.standard_output, &run.standard_error};
    int open_count = 2;
    while (open_count > 0 && elapsed_ms(start) < timeout_ms) {
        if (poll(fds, 2, 20) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A pipe closed by the writer may report only a hang-up, so any event leads to a read;
            // its result of 0 marks the end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[1024];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    int status;
    // Shares the deadline with the reading loop. If that loop ran out of time, this one is
    // skipped, the program is killed, and exit_status stays -1 beside the output gathered so far.
    while (elapsed_ms(start) < timeout_ms) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.exit_status = decode_status(status);
            return run;
        }
        usleep(2000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return run;
}

}  // namespace pagina_test
