// Bytes written to the terminal and reaction times of the terminal viewer
// and of `less` on the same documents, each in an 80x25 pseudo-terminal read
// by an in-memory terminal emulator (libvterm). The viewer runs four times:
// with the 16 ANSI colours and with 24-bit colour (COLORTERM=truecolor), and
// with the 16 ANSI colours as for terminals whose descriptions lack bce
// (TERM=screen.xterm-256color, where it writes every cell itself, and
// TERM=xterm-kitty, which repeats a character).
//
//   pagina-bench [--runs N] RESULTS.md VIEWER TEXT WORD [VIEWER TEXT WORD ...]
//
// VIEWER is a terminal viewer of a document, TEXT the document's source
// (what less is given), WORD a word to find in it. Every scenario is one or
// more keys from where the one before left the view: start, Down and Up
// (ten of each, figures per key), PgDn, PgUp, End, Home, Right, Left, go
// to line (half-way down), find WORD, find next, the anchor jump F1 and the
// print prompt (T, then Esc). less is given the same keys where it has the
// command (its own g, G, NNNg, /WORD and n where its keys differ).
//
// A scenario's bytes are what its keys make the program write; its time
// is from sending a key to the last byte of its output (the output then
// stays quiet), for its slowest key, the median of the runs. The programs
// run side by side, each key sent to each in turn. Its floor is
// what any writer must send to turn the screen before each key into the one
// after it: the UTF-8 bytes of the cells that changed, the colour changes
// among them, and the shortest cursor moves between them (with the page
// area's rows scrolled, or cleared, first where that is shorter); see
// floor_bytes().
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {
constexpr int quiet_ms = 100;
// A terminal description without bce (background colour erase).
constexpr const char* no_bce_term = "screen.xterm-256color";
// One without bce that repeats a character (rep).
constexpr const char* repeating_term = "xterm-kitty";
int runs = 7;
constexpr int rows = 25;
constexpr int columns = 80;

// ---- What the terminal shows -------------------------------------------------

// A colour as the terminal holds it: a palette index, a 24-bit colour
// (0x1000000 + RGB) or the terminal's default (-1).
using Colour = long;

Colour colour_of(int index, Rgb rgb) {
    if (index != rgb_colour) return index;
    return 0x1000000L + (long{rgb.red} << 16) + (long{rgb.green} << 8) + rgb.blue;
}

struct ShownCell {
    uint32_t glyph;
    Colour fg, bg;
    bool blink;
};

struct Pen {
    Colour fg, bg;
    bool blink;
};

struct Shot {
    ShownCell cells[rows][columns];
    int cursor_row, cursor_column;
    Pen pen;
};

Shot take_shot(const VirtualTerminal& vt) {
    Shot s{};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            s.cells[r][c] = {vt.glyph(r, c), colour_of(vt.foreground(r, c), vt.foreground_rgb(r, c)),
                             colour_of(vt.background(r, c), vt.background_rgb(r, c)), vt.blink(r, c)};
        }
    }
    s.cursor_row = vt.cursor_row();
    s.cursor_column = vt.cursor_column();
    s.pen = {colour_of(vt.pen_foreground(), vt.pen_foreground_rgb()),
             colour_of(vt.pen_background(), vt.pen_background_rgb()), vt.pen_blink()};
    return s;
}

// A terminal that was never written to.
Shot empty_shot() {
    Shot s{};
    for (auto& row : s.cells) {
        for (ShownCell& cell : row) cell = {' ', -1, -1, false};
    }
    s.pen = {-1, -1, false};
    return s;
}

// ---- The floor ----------------------------------------------------------------

int digits(int n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// ESC [ n final, n left out when 1.
int counted(int n) {
    return n == 1 ? 3 : 3 + digits(n);
}

int utf8_length(uint32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

bool blank(const ShownCell& c) {
    return c.glyph == ' ';
}

// The same to the eye: a blank shows only its background.
bool looks_same(const ShownCell& shown, const ShownCell& wanted) {
    if (blank(wanted)) return blank(shown) && shown.bg == wanted.bg;
    return shown.glyph == wanted.glyph && shown.fg == wanted.fg && shown.bg == wanted.bg &&
           shown.blink == wanted.blink;
}

int colour_parameter(Colour c, bool foreground) {
    if (c < 0) return 2;                                 // 39, 49
    if (c >= 0x1000000L) {                               // 38;2;r;g;b
        return 5 + digits(int((c >> 16) & 255)) + 1 + digits(int((c >> 8) & 255)) + 1 +
               digits(int(c & 255));
    }
    if (c < 8) return 2;                                 // 3x, 4x
    if (c < 16) return foreground ? 2 : 3;               // 9x, 10x
    return 5 + digits(int(c));                           // 38;5;n
}

// The shortest SGR from the pen to the colours a cell needs (a blank only
// its background).
int colour_cost(Pen& pen, const ShownCell& cell) {
    int length = 0, parameters = 0;
    if (pen.bg != cell.bg) {
        length += colour_parameter(cell.bg, false);
        ++parameters;
        pen.bg = cell.bg;
    }
    if (!blank(cell)) {
        if (pen.fg != cell.fg) {
            length += colour_parameter(cell.fg, true);
            ++parameters;
            pen.fg = cell.fg;
        }
        if (pen.blink != cell.blink) {
            length += cell.blink ? 1 : 2;
            ++parameters;
            pen.blink = cell.blink;
        }
    }
    return parameters == 0 ? 0 : 3 + length + parameters - 1;
}

// The shortest cursor move, with the cells of the row writable again where
// that is shorter (a lower bound: the pen is not counted for them).
int move_cost(const Shot& after, int from_row, int from_column, int row, int column) {
    if (from_row == row && from_column == column) return 0;
    int best = column == 0 ? (row == 0 ? 3 : 3 + digits(row + 1))
                           : 4 + digits(row + 1) + digits(column + 1);  // CUP
    auto horizontal = [&](int at, bool rewrite_allowed) {
        if (at == column) return 0;
        int h = counted(column + 1);                                     // CHA
        if (column == 0) h = std::min(h, 1);                             // CR
        if (column > at) {
            h = std::min(h, counted(column - at));                       // CUF
            if (rewrite_allowed) {
                int rewrite = 0;
                for (int c = at; c < column; ++c) rewrite += utf8_length(after.cells[row][c].glyph);
                h = std::min(h, rewrite);
            }
        } else {
            h = std::min({h, counted(at - column), at - column});        // CUB, BS
            h = std::min(h, 1 + std::min(counted(column), 99));           // CR, CUF
        }
        return h;
    };
    if (from_row == row) return std::min(best, horizontal(from_column, true));
    int down = row - from_row;
    int vertical = counted(down > 0 ? down : -down);                     // CUD, CUU
    vertical = std::min(vertical, counted(row + 1));                     // VPA
    if (down > 0) vertical = std::min(vertical, down);                   // LF
    best = std::min(best, vertical + horizontal(from_column, true));
    if (down > 0) best = std::min(best, 1 + down + horizontal(0, true)); // CR LF
    return best;
}

struct Writer {
    const Shot& after;
    Shot shown;  // what the terminal shows meanwhile
    int row = 0, column = 0;
    Pen pen;
    int bytes = 0;
    // Where the cursor was, with its colours, before the key: a terminal's
    // save slot can hold that, and DECRC (2 bytes) goes back there.
    int saved_row = 0, saved_column = 0;
    Pen saved_pen;
};

// To (r, c) for writing `wanted` there: a move from the cursor, or back to
// the saved cursor and a move from there, whichever costs less with the
// colours the cell then needs.
void move_for(Writer& w, int r, int c, const ShownCell* wanted) {
    Pen pen_here = w.pen, pen_there = w.saved_pen;
    int here = move_cost(w.after, w.row, w.column, r, c) + (wanted ? colour_cost(pen_here, *wanted) : 0);
    int there = 2 + move_cost(w.after, w.saved_row, w.saved_column, r, c) +
                (wanted ? colour_cost(pen_there, *wanted) : 0);
    if (there < here) {
        w.bytes += there;
        w.pen = pen_there;
    } else {
        w.bytes += here;
        w.pen = pen_here;
    }
    w.row = r;
    w.column = c;
}

// Brings every row to the after picture, left to right, top to bottom.
void write_changes(Writer& w) {
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < columns) {
            const ShownCell& wanted = w.after.cells[r][c];
            if (looks_same(w.shown.cells[r][c], wanted)) {
                ++c;
                continue;
            }
            move_for(w, r, c, &wanted);
            if (blank(wanted)) {
                // Blanks in one background: spaces up to the last changed
                // one, or one erase over them all.
                int end = c, last_changed = c;
                while (end < columns && blank(w.after.cells[r][end]) &&
                       w.after.cells[r][end].bg == wanted.bg) {
                    if (!looks_same(w.shown.cells[r][end], w.after.cells[r][end])) last_changed = end;
                    ++end;
                }
                int spaces = last_changed + 1 - c;
                int erase = end == columns ? 3 : counted(end - c);
                if (erase < spaces) {
                    w.bytes += erase;
                    c = end;
                } else {
                    w.bytes += spaces;
                    c = last_changed + 1;
                    w.column = c;
                }
                continue;
            }
            w.bytes += utf8_length(wanted.glyph);
            ++c;
            w.column = c;
        }
    }
    move_for(w, w.after.cursor_row, w.after.cursor_column, nullptr);
}

// The page area's rows 1-23 moved by `by` rows (up when positive), the
// rows that come free blank in the after picture's background.
void scroll_page(Shot& s, const Shot& after, int by) {
    Shot moved = s;
    for (int r = 1; r <= 23; ++r) {
        int from = r + by;
        for (int c = 0; c < columns; ++c) {
            moved.cells[r][c] = from >= 1 && from <= 23 ? s.cells[from][c]
                                                        : ShownCell{' ', -1, after.cells[r][c].bg, false};
        }
    }
    s = moved;
}

int page_rows_in_place(const Shot& a, const Shot& b) {
    int same = 0;
    for (int r = 1; r <= 23; ++r) {
        bool row_same = true;
        for (int c = 0; c < columns && row_same; ++c) row_same = looks_same(a.cells[r][c], b.cells[r][c]);
        same += row_same ? 1 : 0;
    }
    return same;
}

// What any writer must send to turn `before` into `after`: the least of
// writing the changes as they are; of scrolling the page area by the
// rows that match best first (a scroll region already set, the cursor
// moved to its edge, one line feed or reverse index a row); of clearing
// the page area first (the cursor to its first row, one delete); and of
// erasing the whole screen first (each cell then blank in the background
// it wants, which is less than any writer gets).
int floor_bytes(const Shot& before, const Shot& after) {
    auto writer = [&](const Shot& start, int row, int column, int spent) {
        Writer w{after, start, row, column, before.pen, spent, before.cursor_row, before.cursor_column,
                 before.pen};
        write_changes(w);
        return w.bytes;
    };
    int best = writer(before, before.cursor_row, before.cursor_column, 0);
    int best_by = 0, best_rows = page_rows_in_place(before, after);
    for (int by = -22; by <= 22; ++by) {
        if (by == 0) continue;
        Shot moved = before;
        scroll_page(moved, after, by);
        int in_place = page_rows_in_place(moved, after);
        if (in_place > best_rows) {
            best_rows = in_place;
            best_by = by;
        }
    }
    if (best_by != 0) {
        Shot moved = before;
        scroll_page(moved, after, best_by);
        int edge = best_by > 0 ? 23 : 1;
        int column = before.cursor_column < columns ? before.cursor_column : columns - 1;
        int to_edge = std::min(move_cost(before, before.cursor_row, before.cursor_column, edge, column),
                               move_cost(before, before.cursor_row, before.cursor_column, edge, 0));
        int count = best_by > 0 ? best_by : -best_by;
        int scroll = best_by > 0 ? count : 2 * count;
        scroll = std::min(scroll, counted(count));  // SU, SD
        best = std::min(best, writer(moved, edge, column, to_edge + scroll));
    }
    Shot cleared = before;
    for (int r = 1; r <= 23; ++r) {
        for (int c = 0; c < columns; ++c) cleared.cells[r][c] = {' ', -1, after.cells[r][c].bg, false};
    }
    int clear = move_cost(before, before.cursor_row, before.cursor_column, 1, 0) + counted(23);
    best = std::min(best, writer(cleared, 1, 0, clear));
    // The whole screen erased (ED 2), in the background each cell wants.
    Shot erased = before;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) erased.cells[r][c] = {' ', -1, after.cells[r][c].bg, false};
    }
    best = std::min(best, writer(erased, before.cursor_row, before.cursor_column, 4));
    return best;
}

// ---- Scenarios ------------------------------------------------------------------

// One key: a key press, or typed characters.
struct Step {
    VTermKey key;
    std::string text;  // typed when not empty
};

struct Scenario {
    std::string name;
    std::vector<Step> viewer;
    std::vector<Step> less;  // empty: less has no such command
    int repeat = 1;
};

Step key(VTermKey k) {
    return {k, ""};
}
Step typed(const std::string& text) {
    return {VTERM_KEY_NONE, text};
}
std::vector<Step> typed_keys(const std::string& text) {
    std::vector<Step> steps;
    for (char c : text) steps.push_back(typed(std::string(1, c)));
    return steps;
}
std::vector<Step> joined(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Scenario> scenarios(int line_count, const std::string& word) {
    std::string line = std::to_string(std::max(1, line_count / 2));
    return {
        {"Down", {key(VTERM_KEY_DOWN)}, {key(VTERM_KEY_DOWN)}, 10},
        {"Up", {key(VTERM_KEY_UP)}, {key(VTERM_KEY_UP)}, 10},
        {"PgDn", {key(VTERM_KEY_PAGEDOWN)}, {key(VTERM_KEY_PAGEDOWN)}},
        {"PgUp", {key(VTERM_KEY_PAGEUP)}, {key(VTERM_KEY_PAGEUP)}},
        {"End", {key(VTERM_KEY_END)}, {typed("G")}},
        {"Home", {key(VTERM_KEY_HOME)}, {typed("g")}},
        {"Right", {key(VTERM_KEY_RIGHT)}, {key(VTERM_KEY_RIGHT)}},
        {"Left", {key(VTERM_KEY_LEFT)}, {key(VTERM_KEY_LEFT)}},
        {"go to line " + line, joined(joined(typed_keys("n"), typed_keys(line)), {key(VTERM_KEY_ENTER)}),
         joined(typed_keys(line), typed_keys("g"))},
        {"find " + word, joined(joined(typed_keys("f"), typed_keys(word)), {key(VTERM_KEY_ENTER)}),
         joined(joined(typed_keys("/"), typed_keys(word)), {key(VTERM_KEY_ENTER)})},
        {"find next", typed_keys("c"), typed_keys("n")},
        {"anchor F1", {key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)))}, {}},
        {"print prompt, Esc", {typed("t"), key(VTERM_KEY_ESCAPE)}, {}},
    };
}

struct Figures {
    double bytes = 0;  // per key for repeated scenarios
    double ms = 0;
    double floor = 0;
    size_t text = 0;  // start: the banner and status row text
};

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

size_t trimmed_length(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? 0 : text.size() - start;
}

// One program as the bench runs it.
struct Program {
    std::string path;
    std::vector<std::string> arguments, environment;
    bool viewer;
    std::map<std::string, Figures> result;
    std::map<std::string, std::vector<double>> times;
};

// One run of the programs through every scenario, side by side: each key
// goes to each program in turn, so a busy machine slows them alike. With
// floors set, the floor of each viewer key is computed too (the same every
// run).
bool run_once(std::vector<Program*>& programs, const std::vector<Scenario>& list, bool floors,
              std::vector<std::map<std::string, Figures>>& out) {
    std::vector<std::unique_ptr<TerminalSession>> terms;
    out.assign(programs.size(), {});
    for (size_t p = 0; p < programs.size(); ++p) {
        terms.push_back(std::make_unique<TerminalSession>());
        TerminalSession& term = *terms.back();
        SessionOptions options;
        options.arguments = programs[p]->arguments;
        options.environment = programs[p]->environment;
        Clock::time_point start = Clock::now();
        if (!term.start(programs[p]->path, options) || !term.wait_quiet(quiet_ms * 3, 10000)) {
            fprintf(stderr, "cannot run %s\n", programs[p]->path.c_str());
            return false;
        }
        Figures& first = out[p]["start"];
        first.bytes = static_cast<double>(term.bytes_received());
        first.ms = ms_between(start, term.last_output_time());
        if (floors && programs[p]->viewer) {
            first.floor = floor_bytes(empty_shot(), take_shot(term.screen()));
            first.text = trimmed_length(term.row_text(0)) + trimmed_length(term.row_text(24));
        }
    }
    for (const Scenario& s : list) {
        std::vector<Figures> f(programs.size());
        size_t longest = std::max(s.viewer.size(), s.less.size());
        for (int i = 0; i < s.repeat; ++i) {
            std::vector<double> slowest(programs.size(), 0.0);
            for (size_t k = 0; k < longest; ++k) {
                for (size_t p = 0; p < programs.size(); ++p) {
                    const std::vector<Step>& steps = programs[p]->viewer ? s.viewer : s.less;
                    if (k >= steps.size()) continue;
                    const Step& step = steps[k];
                    TerminalSession& term = *terms[p];
                    bool floor = floors && programs[p]->viewer;
                    Shot before;
                    if (floor) before = take_shot(term.screen());
                    size_t bytes_before = term.bytes_received();
                    Clock::time_point sent = Clock::now();
                    if (step.text.empty()) {
                        term.press(step.key);
                    } else {
                        term.send(step.text);
                    }
                    term.wait_quiet(quiet_ms, 10000);
                    size_t bytes = term.bytes_received() - bytes_before;
                    f[p].bytes += static_cast<double>(bytes);
                    if (bytes > 0) slowest[p] = std::max(slowest[p], ms_between(sent, term.last_output_time()));
                    if (floor) f[p].floor += floor_bytes(before, take_shot(term.screen()));
                }
            }
            for (size_t p = 0; p < programs.size(); ++p) f[p].ms += slowest[p];
        }
        for (size_t p = 0; p < programs.size(); ++p) {
            const std::vector<Step>& steps = programs[p]->viewer ? s.viewer : s.less;
            if (steps.empty()) continue;
            f[p].bytes /= s.repeat;
            f[p].ms /= s.repeat;
            f[p].floor /= s.repeat;
            out[p][s.name] = f[p];
        }
    }
    for (auto& term : terms) {
        term->signal(SIGTERM);
        term->wait_exit(2000);
    }
    return true;
}

// Runs the programs `runs` times. Bytes and floors are those of the first
// run (every run must send the same); times are the medians.
bool measure(std::vector<Program*> programs, const std::vector<Scenario>& list) {
    for (int i = 0; i < runs; ++i) {
        std::vector<std::map<std::string, Figures>> all;
        if (!run_once(programs, list, i == 0, all)) return false;
        for (size_t p = 0; p < programs.size(); ++p) {
            Program* program = programs[p];
            for (auto& [name, f] : all[p]) {
                program->times[name].push_back(f.ms);
                if (i == 0) {
                    program->result[name] = f;
                } else if (f.bytes != program->result[name].bytes) {
                    fprintf(stderr, "%s: %s sent %.1f bytes, %.1f in the first run\n",
                            program->path.c_str(), name.c_str(), f.bytes, program->result[name].bytes);
                }
            }
        }
    }
    for (Program* p : programs) {
        for (auto& [name, list_of_times] : p->times) {
            std::sort(list_of_times.begin(), list_of_times.end());
            p->result[name].ms = list_of_times[list_of_times.size() / 2];
        }
    }
    return true;
}

std::string find_less() {
    for (const char* path : {"/usr/bin/less", "/bin/less"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

int count_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) ++count;
    return count;
}

std::string base_name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string format(const char* pattern, double value) {
    char text[64];
    snprintf(text, sizeof text, pattern, value);
    return text;
}

// The targets a scenario's bytes are held to, and whether they are met.
struct Verdict {
    std::string target;
    bool met;
};

Verdict judge(const std::string& name, const Figures& ours, const Figures* less) {
    if (name == "start") {
        double limit = less->bytes + static_cast<double>(ours.text);
        return {"≤ less + " + std::to_string(ours.text) + " (banner, status text)", ours.bytes <= limit};
    }
    if (name == "Down" || name == "Up") {
        bool met = ours.bytes <= 0.85 * less->bytes && ours.bytes <= 1.3 * ours.floor;
        if (ours.floor > 0.85 * less->bytes) {
            return {"≤ 0.85× less (below the floor: no writer can), ≤ 1.3× floor", met};
        }
        return {"≤ 0.85× less, ≤ 1.3× floor", met};
    }
    if (less == nullptr) return {"≤ 1.15× floor", ours.bytes <= 1.15 * ours.floor};
    if (ours.floor > less->bytes) return {"≤ 1.15× floor (floor > less)", ours.bytes <= 1.15 * ours.floor};
    return {"≤ less", ours.bytes <= less->bytes};
}

std::string ratio(double a, double b) {
    return b <= 0 ? (a <= 0 ? "1.00" : "–") : format("%.2f", a / b);
}
}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (arg + 1 < argc && std::string(argv[arg]) == "--runs") {
        runs = std::max(1, atoi(argv[arg + 1]));
        arg += 2;
    }
    if (argc - arg < 4 || (argc - arg - 1) % 3 != 0) {
        fprintf(stderr, "usage: %s [--runs N] RESULTS.md VIEWER TEXT WORD [VIEWER TEXT WORD ...]\n",
                argv[0]);
        return 2;
    }
    std::string results_path = argv[arg++];
    std::string less = find_less();
    if (less.empty()) {
        fprintf(stderr, "less is not installed\n");
        return 2;
    }
    // less as it starts for anyone: no options, no preprocessor, no history.
    const std::vector<std::string> less_env = {"LESS=", "LESSOPEN=", "LESSCLOSE=", "LESSHISTFILE=-",
                                               "LESSKEY=/dev/null", "LANG=C.UTF-8"};
    std::ostringstream report;
    std::ostringstream bce_report;
    std::ostringstream summary;
    int missed = 0;
    for (; arg + 2 < argc; arg += 3) {
        std::string viewer = argv[arg], text = argv[arg + 1], word = argv[arg + 2];
        std::vector<Scenario> list = scenarios(count_lines(text), word);
        Program ansi_viewer{viewer, {}, {"COLORTERM="}, true, {}, {}};
        Program rgb_viewer{viewer, {}, {"COLORTERM=truecolor"}, true, {}, {}};
        // A terminal whose description lacks bce (GNU screen's): the viewer
        // then writes every cell an erase, a delete or a scroll would fill.
        Program no_bce_viewer{viewer, {}, {"COLORTERM=", "TERM=" + std::string(no_bce_term)}, true, {}, {}};
        // kitty's description lacks bce too, but has rep: runs of blanks
        // are then one space repeated.
        Program repeating_viewer{viewer, {}, {"COLORTERM=", "TERM=" + std::string(repeating_term)}, true, {}, {}};
        Program less_program{less, {text}, less_env, false, {}, {}};
        if (!measure({&ansi_viewer, &rgb_viewer, &no_bce_viewer, &repeating_viewer, &less_program}, list)) {
            return 1;
        }
        std::map<std::string, Figures>& ansi = ansi_viewer.result;
        std::map<std::string, Figures>& rgb = rgb_viewer.result;
        std::map<std::string, Figures>& theirs = less_program.result;
        std::map<std::string, Figures>& no_bce = no_bce_viewer.result;
        std::map<std::string, Figures>& repeating = repeating_viewer.result;
        std::vector<std::string> names = {"start"};
        for (const Scenario& s : list) names.push_back(s.name);
        bce_report << "\n### `" << base_name(text) << "`, 16 ANSI colours\n\n"
                   << "| scenario | bytes with bce | without bce | × | without bce, with rep | × |\n"
                   << "|---|---:|---:|---:|---:|---:|\n";
        for (const std::string& name : names) {
            bce_report << "| " << name << (name == "Down" || name == "Up" ? " (per key)" : "") << " | "
                       << format("%.1f", ansi[name].bytes) << " | " << format("%.1f", no_bce[name].bytes)
                       << " | " << ratio(no_bce[name].bytes, ansi[name].bytes) << " | "
                       << format("%.1f", repeating[name].bytes) << " | "
                       << ratio(repeating[name].bytes, ansi[name].bytes) << " |\n";
        }
        for (int mode = 0; mode < 2; ++mode) {
            std::map<std::string, Figures>& ours = mode == 0 ? ansi : rgb;
            report << "\n### `" << base_name(text) << "`, "
                   << (mode == 0 ? "16 ANSI colours" : "24-bit colour (COLORTERM=truecolor)") << "\n\n"
                   << "| scenario | bytes | floor | × floor | less bytes | × less | ms | less ms | target | |\n"
                   << "|---|---:|---:|---:|---:|---:|---:|---:|---|---|\n";
            for (const std::string& name : names) {
                const Figures& a = ours[name];
                bool has_less = theirs.count(name) > 0;
                const Figures* b = has_less ? &theirs[name] : nullptr;
                Verdict v = judge(name, a, b);
                bool time_ok = b == nullptr || a.ms <= b->ms;
                if (!v.met) {
                    ++missed;
                    summary << "- " << base_name(text) << (mode == 0 ? ", ANSI" : ", 24-bit") << ", "
                            << name << ": bytes not met (" << v.target << ")\n";
                }
                if (!time_ok) {
                    ++missed;
                    summary << "- " << base_name(text) << (mode == 0 ? ", ANSI" : ", 24-bit") << ", "
                            << name << ": slower than less (" << format("%.2f", a.ms) << " ms against "
                            << format("%.2f", b->ms) << ")\n";
                }
                report << "| " << name << (name == "Down" || name == "Up" ? " (per key)" : "") << " | "
                       << format("%.1f", a.bytes) << " | " << format("%.1f", a.floor) << " | "
                       << ratio(a.bytes, a.floor) << " | " << (b ? format("%.1f", b->bytes) : "–")
                       << " | " << (b ? ratio(a.bytes, b->bytes) : "–") << " | "
                       << format("%.2f", a.ms) << " | " << (b ? format("%.2f", b->ms) : "–") << " | "
                       << v.target << " | " << (v.met && time_ok ? "met" : "NOT met") << " |\n";
            }
        }
    }
    std::ostringstream all;
    all << "# Terminal output: the viewer and less\n\n"
        << "Each document in an 80x25 pseudo-terminal read by libvterm, TERM=xterm-256color; less "
        << "with no options (LANG=C.UTF-8). Scenarios run in the order listed, each from where the "
        << "one before left the view. Bytes per key for Down and Up (ten of each); times are the "
        << "median of " << runs << " runs, from sending a key to the last byte of its output, "
        << "for the scenario's slowest key (per key for Down and Up); the three programs run side by side, each key sent "
        << "to each in turn. The floor is what any writer must send for the same "
        << "change of screen: the UTF-8 bytes of the changed cells, the colour changes among them "
        << "and the shortest cursor moves between them (rows scrolled or the page cleared first "
        << "where shorter). A time is \"not met\" where it is above less's.\n"
        << report.str() << "\n"
        << (missed == 0 ? "Every target met.\n" : "Targets not met:\n" + summary.str())
        << "\n## With and without background colour erase\n\n"
        << "The same keys (16 ANSI colours) with TERM=" << no_bce_term << ", whose description lacks bce: the viewer "
        << "then leaves no cell's colour to an erase, a delete, a scroll or a line feed and writes "
        << "those cells itself; and with TERM=" << repeating_term << ", which lacks bce but has rep: "
        << "a run of blanks is then one space repeated. Bytes per key for Down and Up.\n"
        << bce_report.str();
    fputs(all.str().c_str(), stdout);
    std::ofstream out(results_path);
    out << all.str();
    return 0;  // a report: the figures and the checks are in it
}
