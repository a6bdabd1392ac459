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
}  // namespace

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

namespace {

[[noreturn]] void cannot_start(int reason) {
    fail(std::string("cannot start the viewer: ") + std::strerror(reason));
}

// The child: the viewer, or the reason it could not be run, told through
// the pipe that closes on a successful exec.
[[noreturn]] void run_viewer(const ViewerFile& file, const PassedSignals& signals, int told,
                             const std::vector<std::string>& environment, int kept_fd) {
    signals.release_in_child();
    restore_file_size_signal();
    for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
    if (kept_fd >= 0) fcntl(kept_fd, F_SETFD, 0);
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

}  // namespace

ShownViewer::ShownViewer(const std::vector<uint8_t>& program, const std::vector<std::string>& environment,
                         int kept_fd) {
    std::string error;
    ViewerFile file = make_viewer_file(program, error);
    if (!file.ready()) fail(error);
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) cannot_start(errno);
    std::fflush(stdout);
    std::fflush(stderr);
    terminal_ = std::make_unique<SavedTerminal>();
    signals_ = std::make_unique<PassedSignals>();
    pid_t child = fork();
    if (child == 0) run_viewer(file, *signals_, started[1], environment, kept_fd);
    close(started[1]);
    if (child < 0) {
        close(started[0]);
        signals_.reset();
        terminal_.reset();
        cannot_start(errno);
    }
    signals_->hand_on(child);
    child_ = child;
    ssize_t got = 0;
    int reason = 0;
    while ((got = read(started[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
    }
    close(started[0]);
    file.remove();
    if (got > 0) {
        wait();
        cannot_start(reason);
    }
}

ShownViewer::~ShownViewer() {
    if (child_ > 0) end();
}

bool ShownViewer::ended(int& status) {
    if (child_ <= 0) return true;
    pid_t got = waitpid(child_, &status, WNOHANG);
    if (got != child_) return false;
    after_end(status);
    return true;
}

int ShownViewer::wait() {
    if (child_ <= 0) return 0;
    int status = wait_for(child_);
    after_end(status);
    return status;
}

void ShownViewer::after_end(int status) {
    child_ = -1;
    terminal_->put_back_after(status);
    terminal_.reset();
    signals_.reset();
}

void ShownViewer::end() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    wait();
}

bool ShownViewer::signalled() {
    return ending_signal != 0;
}

int exit_status_of(int wait_status) {
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1;
}

void say_messages_again() {
    for (const std::string& message : printed_messages()) std::fprintf(stderr, "%s\n", message.c_str());
}

// Ends the builder by the signal it passed on, as the viewer was.
void end_by_passed_signal() {
    if (ending_signal == 0) return;
    std::fflush(stderr);
    ::signal(ending_signal, SIG_DFL);
    raise(ending_signal);
}

int view(const std::vector<uint8_t>& program) {
    int status = ShownViewer(program, {}, -1).wait();
    // What was said before the screen was taken over is said again below it.
    say_messages_again();
    end_by_passed_signal();
    return exit_status_of(status);
}
