#include "tools/watch_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/image_format.h"
#include "tools/build_failure.h"
#include "tools/build_messages.h"
#include "tools/file_watch.h"
#include "tools/image_builder.h"
#include "tools/view_command.h"

namespace {
// The pipe on which each viewer tells its top line (terminal/preview_link.h);
// one for each viewer, whose end closes it, so that the wait wakes then.
class LineLink {
public:
    ~LineLink() { close_ends(); }
    // A new pipe for the next viewer.
    void open() {
        close_ends();
        if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    // Once the viewer holds its end.
    void close_write_end() {
        if (ends_[1] >= 0) close(ends_[1]);
        ends_[1] = -1;
    }
    // Takes what the viewer wrote; the last whole line is its top line.
    // False once the viewer's end is closed.
    bool take() {
        char bytes[256];
        ssize_t n;
        while ((n = read(ends_[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] >= '0' && bytes[i] <= '9' && pending_ < 100000) {
                    pending_ = pending_ * 10 + (bytes[i] - '0');
                } else if (bytes[i] == '\n') {
                    line_ = pending_;
                    pending_ = 0;
                }
            }
        }
        return n != 0;
    }
    long line() const { return line_; }

private:
    void close_ends() {
        for (int& end : ends_) {
            if (end >= 0) close(end);
            end = -1;
        }
    }
    int ends_[2] = {-1, -1};
    long pending_ = 0;
    long line_ = 1;
};

// The messages of one build, and its failure as a message of its own.
struct BuildOutcome {
    bool built = false;
    std::vector<std::string> messages;
};

template <typename Result>
BuildOutcome attempt(const std::function<Result()>& build, Result& result) {
    clear_printed_messages();
    BuildOutcome outcome;
    try {
        result = build();
        outcome.built = true;
    } catch (const Failure& failure) {
        if (!failure.text.empty()) print_message(std::string(builder_name) + ": error: " + failure.text);
    }
    outcome.messages = printed_messages();
    return outcome;
}

// The banner over the last good document when a build failed: the first
// error (else the first message), cut to the banner's width, ASCII only.
std::vector<uint8_t> failure_banner(const std::vector<std::string>& messages) {
    std::string first = messages.empty() ? std::string(builder_name) + ": the source did not build" : messages[0];
    for (const std::string& message : messages) {
        if (message.find(": error: ") != std::string::npos) {
            first = message;
            break;
        }
    }
    std::string more = messages.size() > 1 ? " (+" + std::to_string(messages.size() - 1) + ")" : "";
    if (first.size() + more.size() > banner_text_length) {
        first = first.substr(0, banner_text_length - more.size() - 3) + "...";
    }
    std::string text;
    for (char c : first + more) text += c >= 0x20 && c < 0x7F ? c : '?';
    Diagnostics unused;
    return make_banner(text, false, unused);
}

std::vector<std::string> link_environment(const LineLink& link, long line) {
    return {"PAGINA_PREVIEW_FD=" + std::to_string(link.write_end()), "PAGINA_PREVIEW_LINE=" + std::to_string(line)};
}

// Waits until the watched files change, the viewer ends, or (polling
// `ended`) something else asks to stop; gives whether the files changed.
bool wait_for_change(FileWatch& watch, LineLink* link, const std::function<bool()>& ended) {
    bool linked = link != nullptr;
    for (;;) {
        pollfd ready[2] = {{watch.descriptor(), POLLIN, 0}, {linked ? link->read_end() : -1, POLLIN, 0}};
        // Once the viewer's end of the link is closed it is ending: look
        // again soon.
        int got = poll(ready, 2, link && !linked ? 20 : watch.look_interval_ms());
        if (got < 0 && errno != EINTR) fail(std::string("cannot wait for changes: ") + std::strerror(errno));
        if (linked) linked = link->take();
        if (ended()) return false;
        if (watch.changed()) return true;
    }
}
}  // namespace

int watch_view(const std::vector<std::string>& files, const std::function<PreviewBuild()>& build) {
    FileWatch watch(files);
    LineLink link;
    PreviewBuild last_good;
    if (!attempt(build, last_good).built) fail("");
    std::vector<uint8_t> shown = last_good.program;
    for (;;) {
        long line = link.line() < last_good.lines ? link.line() : last_good.lines;
        link.open();
        ShownViewer viewer(shown, link_environment(link, line), link.write_end());
        link.close_write_end();
        std::vector<uint8_t> next = shown;
        while (next == shown) {
            int status = 0;
            bool viewer_ended = false;
            bool changed = wait_for_change(watch, &link, [&] {
                viewer_ended = viewer.ended(status);
                return viewer_ended || ShownViewer::signalled();
            });
            if (!changed) {
                if (!viewer_ended) status = viewer.wait();
                // What the last build said is said again below the screen.
                say_messages_again();
                end_by_passed_signal();
                return exit_status_of(status);
            }
            // Built while the viewer shows, its messages held. A save that
            // makes the same viewer again (a second event of one save, a
            // file touched) leaves the viewer be.
            hold_messages();
            PreviewBuild built;
            BuildOutcome outcome = attempt(build, built);
            if (outcome.built) {
                last_good = std::move(built);
                next = last_good.program;
            } else {
                next = last_good.with_banner(failure_banner(outcome.messages));
            }
            if (next == shown) release_messages(false);
        }
        viewer.end();
        link.take();
        // The messages come out on the shell's screen, between viewers.
        release_messages(true);
        shown = std::move(next);
    }
}

namespace {
volatile sig_atomic_t stop_signal = 0;

// "1 warning", "2 warnings".
std::string counted(size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

void note_stop(int signal_number) {
    stop_signal = signal_number;
}
}  // namespace

int watch_outputs(const std::vector<std::string>& files, const std::function<std::string()>& build) {
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
    }
    FileWatch watch(files);
    for (;;) {
        std::string written;
        BuildOutcome outcome = attempt(build, written);
        size_t errors = 0;
        for (const std::string& message : outcome.messages) errors += message.find(": error: ") != std::string::npos;
        std::string said;
        if (outcome.built) {
            // A build's messages are all warnings when it is made.
            said = "wrote " + written;
            if (!outcome.messages.empty()) said += " (" + counted(outcome.messages.size(), "warning") + ")";
            said += "; watching for changes (Ctrl+C ends)";
        } else {
            said = "not built (" + counted(errors, "error") + "); the outputs are as they were; watching for changes";
        }
        std::fprintf(stderr, "%s: %s\n", builder_name, said.c_str());
        std::fflush(stderr);
        if (!wait_for_change(watch, nullptr, [] { return stop_signal != 0; })) break;
    }
    int s = stop_signal;
    signal(s, SIG_DFL);
    raise(s);
    return 128 + s;
}
