#include "tools/view_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "tools/atomic_file.h"
#include "tools/build_failure.h"
#include "tools/build_messages.h"
#include "tools/terminal_restore.h"
#include "tools/viewer_file.h"

namespace {
// The signals passed on to the viewer. A signal the builder was started
// with ignored (SIGHUP under nohup) is left so: the viewer ignores it too.
constexpr int passed_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t viewer_pid = 0;
volatile sig_atomic_t ending_signal = 0;

void pass_on(int signal_number) {
    ending_signal = signal_number;
    if (viewer_pid > 0) kill(static_cast<pid_t>(viewer_pid), signal_number);
}

// While the viewer runs, the builder holds on: it passes ending signals on
// instead of being ended by them.
class PassedSignals {
public:
    PassedSignals() {
        sigemptyset(&set_);
        for (int s : passed_signals) sigaddset(&set_, s);
        sigprocmask(SIG_BLOCK, &set_, &old_mask_);
    }
    // In the parent once the viewer's pid is known: the handlers take
    // over, then the signals held meanwhile arrive.
    void hand_on(pid_t child) {
        viewer_pid = child;
        struct sigaction action {};
        action.sa_handler = pass_on;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(passed_signals); ++i) {
            sigaction(passed_signals[i], nullptr, &old_actions_[i]);
            installed_[i] = old_actions_[i].sa_handler != SIG_IGN;
            if (installed_[i]) sigaction(passed_signals[i], &action, nullptr);
        }
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    // In the child before exec: the mask as the builder had it.
    void release_in_child() const { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }
    ~PassedSignals() {
        sigprocmask(SIG_BLOCK, &set_, nullptr);
        for (size_t i = 0; i < std::size(passed_signals); ++i) {
            if (installed_[i]) sigaction(passed_signals[i], &old_actions_[i], nullptr);
        }
        viewer_pid = 0;
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }

private:
    sigset_t set_{};
    sigset_t old_mask_{};
    struct sigaction old_actions_[std::size(passed_signals)] {};
    bool installed_[std::size(passed_signals)] = {};
};

[[noreturn]] void cannot_start(int reason) {
    fail(std::string("cannot start the viewer: ") + std::strerror(reason));
}

// The child: the viewer, or the reason it could not be run, told through
// the pipe that closes on a successful exec.
[[noreturn]] void run_viewer(const ViewerFile& file, const PassedSignals& signals, int told) {
    signals.release_in_child();
    restore_file_size_signal();
    file.exec();
    int reason = errno;
    ssize_t written = write(told, &reason, sizeof reason);
    (void)written;
    _exit(127);
}

int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Ends the builder by the signal it passed on, as the viewer was.
void end_by_passed_signal() {
    if (ending_signal == 0) return;
    std::fflush(stderr);
    ::signal(ending_signal, SIG_DFL);
    raise(ending_signal);
}
}  // namespace

int view(const std::vector<uint8_t>& program) {
    std::string error;
    ViewerFile file = make_viewer_file(program, error);
    if (!file.ready()) fail(error);
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) cannot_start(errno);
    std::fflush(stdout);
    std::fflush(stderr);
    int status = 0;
    ssize_t got = 0;
    int reason = 0;
    {
        SavedTerminal terminal;
        PassedSignals signals;
        pid_t child = fork();
        if (child == 0) run_viewer(file, signals, started[1]);
        close(started[1]);
        if (child < 0) {
            close(started[0]);
            cannot_start(errno);
        }
        signals.hand_on(child);
        while ((got = read(started[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
        }
        close(started[0]);
        file.remove();
        status = wait_for(child);
        terminal.put_back_after(status);
    }
    if (got > 0) cannot_start(reason);
    // What was said before the screen was taken over is said again below it.
    for (const std::string& message : printed_messages()) std::fprintf(stderr, "%s\n", message.c_str());
    end_by_passed_signal();
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
