// The terminal viewer probed from outside, as a user's shell and system
// would treat it: a standard output nobody reads, every signal that ends a
// process, stop and continue under a job-control shell, a spooler that
// never ends, a print to the terminal itself, terminals that cannot place
// their cursor, and quitting on a terminal smaller than the screen. Each
// probe runs the real viewer in a pseudo-terminal read by libvterm; the
// sound outcome is the terminal's modes as before (stty -g), the view back
// within a second, and the exit status and message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "support/fixture_viewer.h"
#include "support/screen_difference.h"
#include "support/posix_fixtures.h"
#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"
#include "posix/posix_dos_services.h"
#include "terminal/terminal_sequences.h"
#include "support/terminal_harness.h"

using namespace pagina_test;

namespace {

const std::string E = "\x1b";
const std::string down = E + "[B";
const char* const banner_text = "Fault probe viewer";

// About 59 KB of text: close to the most a document holds, so that a pipe
// on the way is tested with about the largest text a viewer can print.
std::string large_document() {
    std::string text;
    for (int i = 0; i < 740; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        while (line.size() < 78) line += static_cast<char>('a' + (line.size() + i) % 26);
        text += line + "\n";
    }
    return text;
}

std::string text_with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The screen model's pictures for the keys, with standard output on the
// screen as the viewer has it in a terminal.
ViewerRun model_run(const std::vector<uint8_t>& image, const std::vector<Key>& keys) {
    set_output_is_console(true);
    ViewerRun run = run_viewer_with(image, keys, banner_text);
    set_output_is_console(false);
    return run;
}

std::string difference(const TerminalSession& term, const Snapshot& shot) {
    return screen_difference(term.screen(), shot.cells, shot.cursor_row, shot.cursor_column);
}

// The terminal comes to show the picture.
void expect_shows(TerminalSession& term, const Snapshot& shot, const std::string& when) {
    bool shown = term.wait_until([&] { return difference(term, shot).empty(); }, state_wait_ms);
    EXPECT_TRUE(shown) << when << ": " << difference(term, shot);
}

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The children of a process, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t child; in >> child;) out.push_back(child);
    return out;
}

// The state letter of a process (R, S, T, Z...), or 0 when it is gone.
char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

class ViewerFaults : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<uint8_t> image = numbered_lines(60);
    std::string viewer;

    void SetUp() override { viewer = fixture("VIEWER", image); }

    std::string fixture(const std::string& name, const std::vector<uint8_t>& fixture_image) {
        std::string path = dir.file(name);
        std::string error;
        EXPECT_TRUE(write_fixture_viewer(path, fixture_image, banner_text, &error)) << error;
        return path;
    }
};

// ---- Standard output nobody reads ---------------------------------------------

// The probe was `sh -c 'PAGINA1 | true'`, then T: the prompt went to the
// pipe before anything ignored SIGPIPE. Here the pipe's reader is gone for
// sure before the viewer starts: bash waits for it to end.
TEST_F(ViewerFaults, StandardOutputWithoutAReaderDoesNotEndTheViewer) {
    TerminalSession term;
    SessionOptions options;
    options.arguments = {"-c", "exec > >(:); wait $!; exec " + shell_quote(viewer)};
    ASSERT_TRUE(term.start("/bin/bash", options));
    ViewerRun run = model_run(image, {keys::down, keys::esc});
    expect_shows(term, run.frames[0], "first frame");
    term.send("t");
    term.send("out.txt" + E);  // Esc in the field: back to the view
    term.wait_quiet(100);  // quiet: no output for 100 ms
    EXPECT_TRUE(term.running()) << "ended by the print prompt's write";
    term.send(down);
    expect_shows(term, run.frames[1], "after the prompt and Down");
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// ---- Signals --------------------------------------------------------------------

// Whether the signal's default action ends a process: found out by a child
// that takes it with the default action in place.
bool default_action_ends(int signal_number) {
    pid_t child = fork();
    if (child == 0) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(signal_number, &action, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal_number);
        sigprocmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal_number);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// Every signal whose default action ends the process, the real-time ones
// included, found from the default actions themselves: the viewer ends by
// it, and the terminal is back in its modes. SIGKILL cannot be caught.
TEST_F(ViewerFaults, EverySignalThatEndsTheViewerPutsTheTerminalBackFirst) {
    std::vector<int> ending;
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && default_action_ends(s)) ending.push_back(s);
    }
    // The ones the probe found leaving the terminal raw are among them.
    for (int s : {SIGPIPE, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
        EXPECT_NE(std::find(ending.begin(), ending.end(), s), ending.end()) << strsignal(s);
    }
    for (int s : ending) {
        SCOPED_TRACE(std::to_string(s) + " " + strsignal(s));
        TerminalSession term;
        ASSERT_TRUE(term.start(viewer));
        ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
        const std::string raw = term.stty_settings();
        ASSERT_NE(raw, term.initial_stty_settings());
        term.signal(s);
        if (s == SIGPIPE) {
            // Ignored from the start: a reader going away ends nothing.
            EXPECT_FALSE(term.wait_exit(200).has_value()) << "ended by SIGPIPE";
            EXPECT_EQ(term.stty_settings(), raw);
            term.send(E);
        }
        std::optional<int> status = term.wait_exit(state_wait_ms);
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_EQ(*status, s == SIGPIPE ? 0 : 128 + s);
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

// ---- A terminal that stops reading ----------------------------------------------

// Whether a process sits in the write system call (its /proc syscall line
// starts with the call's number).
bool in_write_call(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return static_cast<bool>(in >> number) && number == SYS_write;
}

// The probe: with the terminal no longer reading (a frozen emulator, a
// stalled connection) the viewer sat in write(), and SIGTERM, SIGHUP and
// SIGINT stayed pending while the handler wrote to the same terminal;
// only SIGKILL ended it, leaving the terminal raw. Here nothing is read
// from the first frame on, keys are sent until the viewer's write blocks,
// and the signal must end it within a second, with the terminal's modes
// put back.
TEST_F(ViewerFaults, ASignalEndsAViewerWhoseTerminalStoppedReading) {
    std::string large = fixture("LARGE", make_image(large_document()));
    for (int s : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(s));
        TerminalSession term;
        ASSERT_TRUE(term.start(large));
        ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
        // End and Home each paint a whole page: far more than the terminal
        // buffers, in fewer key bytes than it holds.
        bool blocked = false;
        for (int key = 0; key < 300 && !blocked; ++key) {
            term.send(key % 2 == 0 ? E + "[F" : E + "[H");
            for (int look = 0; look < 20 && !blocked; ++look) {
                blocked = in_write_call(term.pid());
                if (!blocked) usleep(1000);
            }
        }
        for (int look = 0; look < state_wait_ms && !blocked; ++look) {
            blocked = in_write_call(term.pid());
            if (!blocked) usleep(1000);
        }
        ASSERT_TRUE(blocked) << "the viewer's output never blocked";
        term.signal(s);
        std::optional<int> status = term.wait_exit_unread(state_wait_ms);
        ASSERT_TRUE(status.has_value()) << "still running after the signal";
        EXPECT_EQ(*status, 128 + s);
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

// ---- Stop and continue under a job-control shell ------------------------------

// An interactive bash in the pseudo-terminal, as a user has it: it starts
// the viewer as a job, reports it stopped, and continues it with fg or bg.
class Shell {
public:
    explicit Shell(TerminalSession& term, const std::string& dir) : term_(term), dir_(dir) {}

    bool start() {
        SessionOptions options;
        options.arguments = {"--norc", "--noprofile", "-i"};
        options.environment = {"PS1=" + prompt, "HISTFILE=/dev/null", "INPUTRC=/dev/null",
                               "PROMPT_COMMAND="};
        options.working_directory = dir_;
        return term_.start("/bin/bash", options) && wait_prompt();
    }
    // Types a command line; waits for the next prompt when asked.
    bool run(const std::string& line, bool wait = true) {
        ++lines_;
        term_.send(line + "\r");
        return !wait || wait_prompt();
    }
    bool wait_prompt() {
        return term_.wait_until([&] { return prompts() >= lines_ + 1; }, state_wait_ms);
    }
    // The terminal's modes as bash leaves them to the commands it runs.
    std::string modes_for_commands(const std::string& name) {
        run("stty -g > " + name);
        return read_whole_file(dir_ + "/" + name);
    }
    // The shell's only child: the viewer job.
    pid_t job() {
        pid_t found = -1;
        term_.wait_until([&] {
            std::vector<pid_t> children = children_of(term_.pid());
            if (children.size() != 1) return false;
            found = children[0];
            return true;
        });
        return found;
    }
    const std::string prompt = "pagina-test$ ";

private:
    int prompts() const {
        int count = 0;
        for (size_t at = term_.output().find(prompt); at != std::string::npos;
             at = term_.output().find(prompt, at + 1)) {
            ++count;
        }
        return count;
    }
    TerminalSession& term_;
    std::string dir_;
    int lines_ = 0;
};

struct StopCase {
    const char* name;
    int stop_signal;  // 0: Ctrl+Z typed
    bool background_first;  // bg, and only later fg
};

class StopAndContinue : public ViewerFaults, public ::testing::WithParamInterface<StopCase> {};

// The probes: kill -STOP and fg left the viewer in line mode (keys echoed
// and waited for Enter); kill -TSTP and bg took the terminal back to raw
// mode and painted over the shell; Ctrl+Z was swallowed as a key. Now
// Ctrl+Z suspends as in any terminal program, every continue in the
// foreground means raw mode, the alternate screen and a full repaint, and
// in the background nothing is touched until the job is brought to the
// foreground.
TEST_P(StopAndContinue, TheViewerTakesTheTerminalOnlyInTheForeground) {
    const StopCase& c = GetParam();
    TerminalSession term;
    Shell shell(term, dir.path());
    ASSERT_TRUE(shell.start());
    const std::string before = shell.modes_for_commands("before");
    ViewerRun run = model_run(image, {keys::down, keys::down, keys::esc});
    ASSERT_TRUE(shell.run(shell_quote(viewer), false));
    expect_shows(term, run.frames[0], "first frame");
    const std::string raw = term.stty_settings();
    EXPECT_TRUE(term.screen().alternate_screen());
    pid_t job = shell.job();
    ASSERT_GT(job, 0);

    if (c.stop_signal == 0) {
        term.send("\x1a");
    } else {
        kill(job, c.stop_signal);
    }
    ASSERT_TRUE(shell.wait_prompt()) << "the shell did not see the job stop";
    EXPECT_EQ(process_state(job), 'T');
    EXPECT_NE(term.output().rfind("Stopped"), std::string::npos);
    // A stop the viewer sees gives the shell its own screen back first; one
    // it cannot see (SIGSTOP) leaves it on the alternate screen.
    EXPECT_EQ(term.screen().alternate_screen(), c.stop_signal == SIGSTOP);
    if (c.background_first) {
        ASSERT_TRUE(shell.run("bg"));
        // Whatever the viewer sent from here on would land on a blank screen.
        term.screen().clear();
        term.wait_quiet(1000, 3000);  // a second with no output, within 3 s
        for (int row = 0; row < 25; ++row) {
            EXPECT_EQ(term.row_text(row).find_first_not_of(' '), std::string::npos)
                << "drawn in the background, row " << row << ": " << term.row_text(row);
        }
        EXPECT_NE(term.stty_settings(), raw) << "raw mode set in the background";
        EXPECT_NE(process_state(job), 'T') << "stopped in the background (it read or wrote the terminal)";
    }
    term.screen().clear();
    ASSERT_TRUE(shell.run("fg", false));
    // A full repaint on a blank screen, and raw mode: one key moves at once.
    expect_shows(term, run.frames[0], "after fg");
    EXPECT_TRUE(term.screen().alternate_screen());
    EXPECT_TRUE(term.wait_until([&] { return term.stty_settings() == raw; }, state_wait_ms));
    term.send(down);
    expect_shows(term, run.frames[1], "after Down");
    term.send(E);
    ASSERT_TRUE(shell.wait_prompt()) << "the viewer did not end";
    EXPECT_FALSE(term.screen().alternate_screen());
    EXPECT_EQ(shell.modes_for_commands("after"), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopAndContinue,
                         ::testing::Values(StopCase{"CtrlZThenFg", 0, false},
                                           StopCase{"CtrlZThenBgThenFg", 0, true},
                                           StopCase{"StopThenFg", SIGSTOP, false},
                                           StopCase{"TstpThenFg", SIGTSTP, false},
                                           StopCase{"StopThenBgThenFg", SIGSTOP, true},
                                           StopCase{"TstpThenBgThenFg", SIGTSTP, true}),
                         CaseName());

// Started in the background (`viewer &`), the viewer neither draws nor
// takes raw mode: the system stops it when it tries (SIGTTOU), and fg then
// gives it the terminal, painted whole.
TEST_F(ViewerFaults, StartedInTheBackgroundItWaitsForTheForeground) {
    TerminalSession term;
    Shell shell(term, dir.path());
    ASSERT_TRUE(shell.start());
    const std::string before = shell.modes_for_commands("before");
    ViewerRun run = model_run(image, {keys::down, keys::esc});
    term.screen().clear();
    ASSERT_TRUE(shell.run(shell_quote(viewer) + " &"));
    pid_t job = shell.job();
    ASSERT_GT(job, 0);
    ASSERT_TRUE(term.wait_until([&] { return process_state(job) == 'T'; }, state_wait_ms))
        << "not stopped in the background, state " << process_state(job);
    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(term.row_text(row).find("Row="), std::string::npos) << "drawn in the background";
    }
    term.screen().clear();
    ASSERT_TRUE(shell.run("fg", false));
    expect_shows(term, run.frames[0], "after fg");
    term.send(down);
    expect_shows(term, run.frames[1], "after Down");
    term.send(E);
    ASSERT_TRUE(shell.wait_prompt()) << "the viewer did not end";
    EXPECT_EQ(shell.modes_for_commands("after"), before);
}

// In the background with SIGHUP ignored (as under nohup), the terminal
// hangs up: the viewer, which reads nothing there, must still find out
// and end, not wait for a foreground that never comes.
TEST_F(ViewerFaults, AHangUpWhileInTheBackgroundEndsTheViewer) {
    TerminalSession term;
    Shell shell(term, dir.path());
    ASSERT_TRUE(shell.start());
    ASSERT_TRUE(shell.run("trap '' HUP"));
    ASSERT_TRUE(shell.run(shell_quote(viewer), false));
    ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));
    pid_t job = shell.job();
    ASSERT_GT(job, 0);
    kill(job, SIGTSTP);
    ASSERT_TRUE(shell.wait_prompt());
    ASSERT_TRUE(shell.run("bg"));
    term.hang_up();
    bool ended = false;
    for (int waited = 0; waited < state_wait_ms && !ended; waited += 10) {
        ended = process_state(job) == 0 || process_state(job) == 'Z';
        if (!ended) usleep(10000);
    }
    EXPECT_TRUE(ended) << "still running after the hang-up, state " << process_state(job);
    if (!ended) kill(job, SIGKILL);
}

// ---- A spooler that never ends ---------------------------------------------------

// The probe: an lp that sleeps held the viewer on the prompt screen for as
// long as it ran. Now the text goes into the pipe, the pipe is closed, and
// the viewer goes on; lp gets the whole text whenever it reads, and one
// that has ended is reaped at the next key wait.
TEST_F(ViewerFaults, ASpoolerThatDoesNotEndLeavesTheViewerFreeAndGetsTheWholeText) {
    const std::string text = large_document();
    image = make_image(text);
    viewer = fixture("LARGE", image);
    // LPT1: reads only once the test has seen the viewer go on (the file
    // go, or after two minutes, longer than any wait of the test), then
    // never ends. LPT2 (-d): reads at once and ends.
    const std::string bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    write_whole_file(bin + "/lp",
                     "#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "if [ \"$1\" = -d ]; then\n"
                     "  echo $$ > \"$here/quick.pid\"; cat > \"$here/quick.tmp\"; mv \"$here/quick.tmp\" \"$here/quick\"\n"
                     "  exit 0\n"
                     "fi\n"
                     "echo $$ > \"$here/slow.pid\"\n"
                     "i=0; while [ ! -e \"$here/go\" ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done\n"
                     "cat > \"$here/slow.tmp\"; mv \"$here/slow.tmp\" \"$here/slow\"\n"
                     "exec sleep 300\n");
    chmod((bin + "/lp").c_str(), 0755);
    TerminalSession term;
    SessionOptions options;
    options.environment = {"PATH=" + bin + ":/usr/bin:/bin", "PAGINA_LPT2=other"};
    ASSERT_TRUE(term.start(viewer, options));
    ViewerRun run = model_run(image, {keys::down, keys::down, keys::down, keys::esc});
    expect_shows(term, run.frames[0], "first frame");
    term.send("tLPT1\r");
    expect_shows(term, run.frames[0], "after printing to the sleeping lp");
    term.send(down);
    expect_shows(term, run.frames[1], "Down while lp sleeps");
    write_whole_file(bin + "/go", "");
    ASSERT_TRUE(term.wait_until([&] { return file_exists(bin + "/slow"); }, state_wait_ms));
    EXPECT_TRUE(read_whole_file(bin + "/slow") == text_with_crlf(text)) << "the job lost bytes";

    term.send("tLPT2\r");
    ASSERT_TRUE(term.wait_until([&] { return file_exists(bin + "/quick"); }, state_wait_ms));
    EXPECT_TRUE(read_whole_file(bin + "/quick") == text_with_crlf(text));
    // The ended lp is reaped at the next key wait: no zombie child.
    pid_t quick = static_cast<pid_t>(std::stol(read_whole_file(bin + "/quick.pid")));
    ASSERT_TRUE(term.wait_until([&] { return process_state(quick) == 'Z'; }, state_wait_ms))
        << "the quick lp did not end";
    term.send(down);
    expect_shows(term, run.frames[2], "Down after the quick lp ended");
    for (pid_t child : children_of(term.pid())) {
        EXPECT_NE(process_state(child), 'Z') << "lp " << child << " was not reaped";
    }
    EXPECT_EQ(process_state(quick), 0) << "the quick lp was not reaped";
    // Quitting does not wait for the lp that still sleeps.
    pid_t slow = static_cast<pid_t>(std::stol(read_whole_file(bin + "/slow.pid")));
    EXPECT_EQ(process_state(slow), 'S');
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0) << "quitting waited for lp";
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    kill(slow, SIGKILL);
}

// ---- A print to the terminal itself ---------------------------------------------

// The probe: T to /dev/tty wrote the text over the screen and the next
// frames sent only what the viewer thought had changed, so the banner and
// the status row stayed lost. Each name the terminal goes by.
TEST_F(ViewerFaults, APrintToTheTerminalItselfIsPaintedOverWholly) {
    ViewerRun run = model_run(image, {keys::down, keys::esc});
    TerminalSession term;
    SessionOptions options;
    options.working_directory = dir.path();  // a name mistyped makes a file there
    ASSERT_TRUE(term.start(viewer, options));
    expect_shows(term, run.frames[0], "first frame");
    char pty_name[256] = {};
    ssize_t length = readlink(("/proc/" + std::to_string(term.pid()) + "/fd/2").c_str(), pty_name,
                              sizeof pty_name - 1);
    ASSERT_GT(length, 0);
    for (std::string name : {std::string("/dev/tty"), std::string(pty_name), std::string("/dev/stdout")}) {
        SCOPED_TRACE(name);
        term.send("t");
        ASSERT_TRUE(term.wait_for_text(5, "ENTER:", state_wait_ms));
        term.send(E + "[F" + std::string(64, '\x7f') + name + "\r");  // the field holds the last name
        // The text reached the terminal...
        ASSERT_TRUE(term.wait_until([&] {
            return term.output().find("Line 60") != std::string::npos &&
                   term.output().rfind("Line 60") > term.output().rfind("ENTER:");
        }, state_wait_ms));
        // ...and the whole screen is painted again over it.
        expect_shows(term, run.frames[0], "after the print");
        if (HasFailure()) return;
    }
    term.send(down);
    expect_shows(term, run.frames[1], "after Down");
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0);
}

// A document's control bytes printed onto the terminal can leave it in
// its second character set (SO) or with a scroll region or colours of
// their own: after the text the character set is put back (SI, ASCII as
// the first set), then the scroll region and colours, before the screen
// is painted again.
TEST_F(ViewerFaults, APrintOntoTheTerminalPutsBackTheCharacterSetAfterTheText) {
    std::vector<uint8_t> controls = make_image("Plain line\nShifted \x0e" "out\nScrolled \x1b[5;9r\x1b[41m away\nLast line\n");
    std::string printing = fixture("CONTROLS", controls);
    ViewerRun run = model_run(controls, {keys::esc});
    TerminalSession term;
    ASSERT_TRUE(term.start(printing));
    expect_shows(term, run.frames[0], "first frame");
    term.send("t");
    ASSERT_TRUE(term.wait_for_text(5, "ENTER:", state_wait_ms));
    term.send("/dev/tty\r");
    ASSERT_TRUE(term.wait_until([&] { return term.output().find("Last line") != std::string::npos; }, state_wait_ms));
    expect_shows(term, run.frames[0], "after the print");
    const std::string& out = term.output();
    size_t text_end = out.find("Last line");
    size_t put_back = out.find(sequences::after_print_sequence, text_end);
    ASSERT_NE(put_back, std::string::npos) << "nothing put back after the text";
    EXPECT_LT(out.find("\x0e" "out"), put_back);
    EXPECT_EQ(out.substr(put_back, 4), "\x0f\x1b(B");
    EXPECT_TRUE(term.screen().alternate_screen());
    term.send(E);
    EXPECT_EQ(term.wait_exit(state_wait_ms), 0);
    EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
}

// ---- Terminals that cannot place the cursor -----------------------------------------

// A terminal description compiled into the test's own terminfo folder.
bool compile_description(const std::string& folder, const std::string& source) {
    const std::string file = folder + "/source.ti";
    write_whole_file(file, source);
    std::string command = "tic -x -o " + shell_quote(folder) + " " + shell_quote(file) + " 2>/dev/null";
    return system(command.c_str()) == 0;
}

TEST_F(ViewerFaults, ATerminalThatCannotPlaceTheCursorIsRefused) {
    const std::string terminfo = dir.file("terminfo");
    mkdir(terminfo.c_str(), 0755);
    if (!compile_description(terminfo, "pagina-nocup|no cursor addressing,\n\tcols#80, lines#25, cr=\\r,\n"
                                       "pagina-cup|with cursor addressing,\n\tcols#80, lines#25, cr=\\r, "
                                       "cup=\\E[%i%p1%d;%p2%dH,\n")) {
        GTEST_SKIP() << "tic could not compile a terminal description";
    }
    struct Case {
        const char* term;
        bool refused;
    };
    for (Case c : {Case{"dumb", true}, Case{"pagina-nocup", true}, Case{"pagina-cup", false},
                   Case{"xterm-256color", false}}) {
        SCOPED_TRACE(c.term);
        TerminalSession term;
        SessionOptions options;
        options.environment = {std::string("TERM=") + c.term, "TERMINFO=" + terminfo};
        ASSERT_TRUE(term.start(viewer, options));
        if (c.refused) {
            EXPECT_EQ(term.wait_exit(), 1);
            EXPECT_NE(term.output().find(std::string("the terminal (TERM=") + c.term +
                                         ") cannot place the cursor"),
                      std::string::npos)
                << term.output();
            EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << "drawn on it";
        } else {
            EXPECT_TRUE(term.wait_for_text(24, "Row=0001"));
            term.send(E);
            EXPECT_EQ(term.wait_exit(), 0);
        }
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

// ---- Quitting on a terminal smaller than the screen ---------------------------

// The probe: quitting on a terminal shrunk below 80x25 left the old status
// row. With the screen kept on the terminal (PAGINA_KEEP_SCREEN=1), the
// last frame and the screen left at quitting are written where they fit:
// every cell that lies on the terminal (on one of 24 rows or more, rows
// 1-24 of the screen, the banner left out), and the cursor at the start
// of the cleared status row, or of the last row there is.
TEST_F(ViewerFaults, QuittingOnASmallerTerminalWritesWhatFits) {
    ViewerRun run = model_run(image, {keys::down, keys::down, keys::esc});
    const Snapshot& left = run.final_screen;
    struct Size {
        int rows, columns;
    };
    for (Size size : {Size{25, 79}, Size{20, 70}, Size{24, 80}, Size{24, 100}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        TerminalSession term;
        SessionOptions options;
        options.keep_screen = true;
        ASSERT_TRUE(term.start(viewer, options));
        expect_shows(term, run.frames[0], "first frame");
        term.resize(size.rows, size.columns, true);
        term.send(down);
        term.send(down);
        term.wait_quiet(100);  // quiet: no output for 100 ms
        term.send(E);
        ASSERT_EQ(term.wait_exit(state_wait_ms), 0);
        const VirtualTerminal& vt = term.screen();
        int rows = std::min(size.rows, 25);
        int columns = std::min(size.columns, 80);
        int top_row = size.rows == 24 && size.columns >= 80 ? 1 : 0;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                Cell cell = left.cells[row + top_row][column];
                uint32_t glyph = cell.character == 0 ? ' ' : cp437_to_unicode(cell.character);
                ASSERT_EQ(vt.glyph(row, column), glyph) << row << "," << column;
                ASSERT_EQ(vt.background(row, column), ansi_index((cell.attr >> 4) & 7))
                    << row << "," << column;
            }
        }
        EXPECT_EQ(vt.cursor_row(), rows - 1);
        EXPECT_EQ(vt.cursor_column(), 0);
        EXPECT_EQ(term.stty_settings(), term.initial_stty_settings());
    }
}

}  // namespace
