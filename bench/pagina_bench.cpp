// Bytes written to the terminal and time taken by the terminal viewer and
// by `less` on the same document, each in an 80x25 pseudo-terminal read by
// an in-memory terminal emulator: start to first full frame, Down, Up,
// PgDn and End.
//
//   pagina-bench VIEWER TEXT [RESULTS.md]
//
// VIEWER is a terminal viewer of the document, TEXT the document's source
// (what less is given). A measure is the output that one key (or the
// start) causes: its bytes, and the time from sending the key to the last
// byte of it (the output has then been quiet for a while). Each program is
// run several times; times are medians, bytes the same every run.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {
constexpr int quiet_ms = 150;
constexpr int runs = 5;

struct Measure {
    size_t bytes = 0;
    double ms = 0;
    size_t baseline = 0;  // bytes of the changed line plus the status row (viewer, Down/Up)
};

// less binds the arrows and PgDn but not the End key; it gets its own
// go-to-end command, G.
struct Action {
    const char* name;
    VTermKey key;
    const char* less_keys;  // typed instead of the key, for less
};
const Action actions[] = {
    {"Down", VTERM_KEY_DOWN, nullptr},
    {"Up", VTERM_KEY_UP, nullptr},
    {"PgDn", VTERM_KEY_PAGEDOWN, nullptr},
    {"End", VTERM_KEY_END, "G"},
};

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// What drawing a row from nothing takes at the least: its text.
size_t row_bytes(const TerminalSession& term, int row) {
    return trimmed(term.row_text(row)).size();
}

std::string screen_text(const TerminalSession& term) {
    std::string all;
    for (int row = 0; row < 25; ++row) all += term.row_text(row) + "\n";
    return all;
}

// One run: the start and each action, in order.
bool run_once(const std::string& path, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, bool viewer,
              std::map<std::string, Measure>& out) {
    TerminalSession term;
    SessionOptions options;
    options.arguments = arguments;
    options.environment = environment;
    Clock::time_point start = Clock::now();
    if (!term.start(path, options)) return false;
    if (!term.wait_quiet(quiet_ms, 10000)) return false;
    out["start"] = {term.bytes_received(), ms_between(start, term.last_output_time()), 0};
    for (const Action& a : actions) {
        std::string before = screen_text(term);
        size_t bytes_before = term.bytes_received();
        Clock::time_point sent = Clock::now();
        if (!viewer && a.less_keys != nullptr) {
            term.type(a.less_keys);
        } else {
            term.press(a.key);
        }
        term.wait_quiet(quiet_ms, 10000);
        Measure m;
        m.bytes = term.bytes_received() - bytes_before;
        m.ms = m.bytes == 0 ? 0 : ms_between(sent, term.last_output_time());
        if (viewer && (a.key == VTERM_KEY_DOWN || a.key == VTERM_KEY_UP)) {
            m.baseline = row_bytes(term, a.key == VTERM_KEY_DOWN ? 23 : 1) + row_bytes(term, 24);
        }
        if (screen_text(term) == before) {
            fprintf(stderr, "%s: %s changed nothing on the screen\n", path.c_str(), a.name);
        }
        out[a.name] = m;
    }
    term.signal(SIGTERM);
    term.wait_exit(2000);
    return true;
}

bool measure(const std::string& path, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, bool viewer,
             std::map<std::string, Measure>& result) {
    std::map<std::string, std::vector<double>> times;
    for (int i = 0; i < runs; ++i) {
        std::map<std::string, Measure> one;
        if (!run_once(path, arguments, environment, viewer, one)) return false;
        for (auto& [name, m] : one) {
            times[name].push_back(m.ms);
            result[name] = m;
        }
    }
    for (auto& [name, list] : times) {
        std::sort(list.begin(), list.end());
        result[name].ms = list[list.size() / 2];
    }
    return true;
}

std::string find_less() {
    for (const char* path : {"/usr/bin/less", "/bin/less"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s VIEWER TEXT [RESULTS.md]\n", argv[0]);
        return 2;
    }
    std::string viewer = argv[1];
    std::string text = argv[2];
    std::string less = find_less();
    if (less.empty()) {
        fprintf(stderr, "less is not installed\n");
        return 2;
    }
    std::map<std::string, Measure> ours, theirs;
    if (!measure(viewer, {}, {}, true, ours)) {
        fprintf(stderr, "cannot run %s\n", viewer.c_str());
        return 1;
    }
    // less as it starts for anyone: no options, no preprocessor, no history.
    std::vector<std::string> less_env = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-",
                                         "LESSKEY=/dev/null", "LANG=C.UTF-8"};
    if (!measure(less, {text}, less_env, false, theirs)) {
        fprintf(stderr, "cannot run less\n");
        return 1;
    }

    std::string report;
    char line[256];
    report += "| measure | viewer bytes | viewer ms | less bytes | less ms |\n";
    report += "|---|---:|---:|---:|---:|\n";
    const char* names[] = {"start", "Down", "Up", "PgDn", "End"};
    bool no_worse = true;
    for (const char* name : names) {
        const Measure& a = ours[name];
        const Measure& b = theirs[name];
        snprintf(line, sizeof line, "| %s | %zu | %.1f | %zu | %.1f |\n",
                 std::string(name) == "start" ? "start to first full frame" : name, a.bytes, a.ms,
                 b.bytes, b.ms);
        report += line;
        if (a.bytes > b.bytes) no_worse = false;
    }
    report += "\n";
    for (const char* name : {"Down", "Up"}) {
        const Measure& a = ours[name];
        bool ok = a.bytes <= 2 * a.baseline;
        snprintf(line, sizeof line,
                 "- %s: %zu bytes; the changed line and the status row hold %zu bytes of text: "
                 "%.2fx (target at most 2x): %s\n",
                 name, a.bytes, a.baseline,
                 a.baseline == 0 ? 0.0 : static_cast<double>(a.bytes) / static_cast<double>(a.baseline),
                 ok ? "met" : "NOT met");
        report += line;
    }
    std::string worse;
    for (const char* name : names) {
        if (ours[name].bytes > theirs[name].bytes) worse += std::string(worse.empty() ? "" : ", ") + name;
    }
    snprintf(line, sizeof line, "- no measure sends more bytes than less: %s%s%s\n",
             no_worse ? "met" : "NOT met (", worse.c_str(), no_worse ? "" : ")");
    report += line;
    snprintf(line, sizeof line,
             "\nTimes are medians of %d runs, from sending the key (or starting the program) to "
             "the last byte of its output.\n",
             runs);
    report += line;

    fputs(report.c_str(), stdout);
    if (argc > 3) {
        std::ofstream out(argv[3]);
        out << "# Terminal output: the viewer and less\n\n"
            << "Document: `" << text.substr(text.rfind('/') + 1) << "`, terminal 80x25 "
            << "(a pseudo-terminal read by libvterm), TERM=xterm-256color. "
            << "less runs with no options; for End it is given its own G.\n\n"
            << report;
    }
    return 0;  // a report: the figures and the checks are in it
}
