// How long a live preview (pagina-build SOURCE --view --watch) takes from
// a save to the new document on the screen, in an 80x25 pseudo-terminal
// read by an in-memory terminal emulator (libvterm). Each save changes the
// line on top; its time is from the save's last step (the close of a file
// written in place, or the rename of a new file over the old) to the
// terminal showing the changed line. Saves alternate between the two
// ways, on a small document and on the user's guide.
//
//   pagina-watch-bench [--saves N] RESULTS.md BUILDER GUIDE.TXT
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct Figures {
    double least = 0, median = 0, most = 0;
};

Figures figures_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    if (times.empty()) return {};
    return {times.front(), times[times.size() / 2], times.back()};
}

// The save times (ms) of one document, or an empty list when the preview
// did not show a save within ten seconds.
std::vector<double> save_times(const std::string& builder, const std::string& text, bool rename_saves,
                               int saves, const std::string& folder) {
    std::string source = folder + "/doc.txt";
    write_file(source, "Save 0\n" + text);
    TerminalSession session;
    SessionOptions options;
    options.arguments = {source, "--view", "--watch"};
    if (!session.start(builder, options) || !session.wait_for_text(1, "Save 0", 10000)) return {};
    std::vector<double> times;
    for (int i = 1; i <= saves; ++i) {
        std::string mark = "Save " + std::to_string(i);
        std::string target = rename_saves ? source + ".new" : source;
        write_file(target, mark + "\n" + text);
        if (rename_saves) std::rename(target.c_str(), source.c_str());
        Clock::time_point saved = Clock::now();
        if (!session.wait_for_text(1, mark, 10000)) return {};
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
        // The viewer settled before the next save.
        session.wait_quiet(50, 2000);
    }
    session.press(VTERM_KEY_ESCAPE);
    session.wait_exit();
    return times;
}
}  // namespace

int main(int argc, char** argv) {
    int saves = 20;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--saves") {
        saves = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: pagina-watch-bench [--saves N] RESULTS.md BUILDER GUIDE.TXT\n");
        return 2;
    }
    std::string results = argv[first], builder = argv[first + 1], guide = read_file(argv[first + 2]);
    char folder_template[] = "/tmp/pagina-watch-bench-XXXXXX";
    if (!mkdtemp(folder_template)) return 1;
    std::string folder = folder_template;
    struct Case {
        const char* document;
        std::string text;
        bool rename_saves;
    };
    std::vector<Case> cases = {{"three lines", "two\nthree\n", false},
                               {"three lines", "two\nthree\n", true},
                               {"user's guide", guide, false},
                               {"user's guide", guide, true}};
    std::ostringstream out;
    out << "# Live preview: from a save to the new screen\n\n"
        << saves << " saves each; times in milliseconds (least, median, most).\n\n"
        << "| document | save | least | median | most |\n|---|---|---|---|---|\n";
    int status = 0;
    for (const Case& c : cases) {
        std::vector<double> times = save_times(builder, c.text, c.rename_saves, saves, folder);
        if (times.empty()) {
            out << "| " << c.document << " | " << (c.rename_saves ? "renamed over" : "in place")
                << " | not shown | | |\n";
            status = 1;
            continue;
        }
        Figures f = figures_of(times);
        char row[200];
        std::snprintf(row, sizeof row, "| %s | %s | %.1f | %.1f | %.1f |\n", c.document,
                      c.rename_saves ? "renamed over" : "in place", f.least, f.median, f.most);
        out << row;
    }
    std::remove((folder + "/doc.txt").c_str());
    rmdir(folder.c_str());
    std::fputs(out.str().c_str(), stdout);
    std::ofstream(results) << out.str();
    return status;
}
