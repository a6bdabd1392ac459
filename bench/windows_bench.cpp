// The Windows viewer under Wine beside the terminal viewer: start to first
// full frame and the time and terminal bytes of Down, Up, PgDn and End,
// each in an 80x25 pseudo-terminal read by libvterm. Under Wine the
// figures include Wine itself: starting its processes, and its console
// host turning the console's cells into terminal output.
//
//   pagina-windows-bench TERMINAL-VIEWER WINDOWS-VIEWER WINE WINEPREFIX [RESULTS.md]
//
// Times are medians of several runs, from starting the program or sending
// the key to the last byte of its output (the output has then been quiet
// for a while). The key rate: a burst of Down keys sent in one write, from
// sending it to the status row showing the row the last key reached.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {
constexpr int quiet_ms = 200;
constexpr int runs = 5;

struct Measure {
    size_t bytes = 0;
    double ms = 0;
};

struct Action {
    const char* name;
    const char* bytes;  // as an xterm sends the key; Wine reads Home and End as CSI H, CSI F
};
const Action actions[] = {
    {"Down", "\x1b[B"},
    {"Up", "\x1b[A"},
    {"PgDn", "\x1b[6~"},
    {"End", "\x1b[F"},
};

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Down keys in one burst; the document must have more lines than this
// below its first page.
constexpr int burst_keys = 400;

// Sends the burst with the view at the top and gives keys per second, or
// 0 when the view did not get there.
double key_rate(TerminalSession& term) {
    term.send("\x1b[H");  // Home
    if (!term.wait_for_text(24, "Row=0001", 10000)) return 0;
    term.wait_quiet(quiet_ms, 10000);
    std::string burst;
    for (int i = 0; i < burst_keys; ++i) burst += "\x1b[B";
    char row[16];
    snprintf(row, sizeof row, "Row=%04d", burst_keys + 1);
    Clock::time_point sent = Clock::now();
    term.send(burst);
    if (!term.wait_for_text(24, row, 60000)) return 0;
    return burst_keys / (ms_between(sent, Clock::now()) / 1000.0);
}

bool run_once(const std::string& path, const SessionOptions& options, std::map<std::string, Measure>& out) {
    TerminalSession term;
    Clock::time_point start = Clock::now();
    if (!term.start(path, options)) return false;
    if (!term.wait_for_text(24, "Row=0001", 30000)) return false;
    term.wait_quiet(quiet_ms, 10000);
    out["start"] = {term.bytes_received(), ms_between(start, term.last_output_time())};
    for (const Action& a : actions) {
        size_t before = term.bytes_received();
        Clock::time_point sent = Clock::now();
        term.send(a.bytes);
        term.wait_quiet(quiet_ms, 10000);
        Measure m;
        m.bytes = term.bytes_received() - before;
        m.ms = m.bytes == 0 ? 0 : ms_between(sent, term.last_output_time());
        out[a.name] = m;
    }
    out["rate"] = {0, key_rate(term)};
    term.send("\x1b");
    if (!term.wait_exit(10000)) {
        term.signal(SIGKILL);
        term.wait_exit(2000);
    }
    return true;
}

bool measure(const std::string& path, const SessionOptions& options, std::map<std::string, Measure>& result) {
    std::map<std::string, std::vector<double>> times;
    for (int i = 0; i < runs; ++i) {
        std::map<std::string, Measure> one;
        if (!run_once(path, options, one)) return false;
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
}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s TERMINAL-VIEWER WINDOWS-VIEWER WINE WINEPREFIX [RESULTS.md]\n", argv[0]);
        return 2;
    }
    std::map<std::string, Measure> terminal, windows;
    if (!measure(argv[1], {}, terminal)) {
        fprintf(stderr, "cannot run %s\n", argv[1]);
        return 1;
    }
    SessionOptions wine;
    wine.arguments = {argv[2]};
    wine.environment = {std::string("WINEPREFIX=") + argv[4], "WINEDEBUG=-all", "DISPLAY=", "WAYLAND_DISPLAY="};
    // A first run starts Wine's server, which later runs then share, as
    // they do for a user who has run a Windows program before.
    std::map<std::string, Measure> warm_up;
    run_once(argv[3], wine, warm_up);
    if (!measure(argv[3], wine, windows)) {
        fprintf(stderr, "cannot run %s under %s\n", argv[2], argv[3]);
        return 1;
    }

    std::string report = "| measure | terminal bytes | terminal ms | Windows (Wine) bytes | Windows (Wine) ms |\n"
                         "|---|---:|---:|---:|---:|\n";
    char line[256];
    for (const char* name : {"start", "Down", "Up", "PgDn", "End"}) {
        const Measure& a = terminal[name];
        const Measure& b = windows[name];
        snprintf(line, sizeof line, "| %s | %zu | %.1f | %zu | %.1f |\n",
                 std::string(name) == "start" ? "start to first full frame" : name, a.bytes, a.ms, b.bytes, b.ms);
        report += line;
    }
    snprintf(line, sizeof line, "| %d Down keys in one burst, keys per second | | %.0f | | %.0f |\n", burst_keys,
             terminal["rate"].ms, windows["rate"].ms);
    report += line;
    snprintf(line, sizeof line,
             "\nTimes are medians of %d runs, from starting the program or sending the key to the last byte "
             "of its output; the key rate from sending the burst to the status row showing the row the last "
             "key reached.\n",
             runs);
    report += line;
    fputs(report.c_str(), stdout);
    if (argc > 5) {
        std::ofstream out(argv[5]);
        out << "# The Windows viewer under Wine beside the terminal viewer\n\n"
            << "Document `PAGINA1`, an 80x25 pseudo-terminal read by libvterm, TERM=xterm-256color. "
            << "The Windows figures are Wine's as much as the viewer's: Wine starts its processes for "
            << "each run (its server already running), and its console host turns the console's cells "
            << "into the terminal bytes counted here.\n\n"
            << report;
    }
    return 0;  // a report
}
