// End-to-end harness: runs a program (a terminal viewer) in a pseudo-
// terminal of a chosen size, as its controlling terminal, with an in-memory
// terminal emulator (libvterm) reading everything it writes. Keys are sent
// as the bytes a person's terminal sends.
//
// Typical use:
//
//   pagina_test::TerminalSession term;
//   ASSERT_TRUE(term.start(viewer_path));                // 80x25, TERM=xterm-256color
//   ASSERT_TRUE(term.wait_for_text(24, "Row=0001"));      // first frame drawn
//   term.press(VTERM_KEY_DOWN);                          // as xterm sends it
//   ASSERT_TRUE(term.wait_for_text(24, "Row=0002"));
//   term.screen().foreground(1, 0);                      // palette index
//   term.press(VTERM_KEY_ESCAPE);
//   EXPECT_EQ(term.wait_exit(), 0);                      // exit status
//
// Waiting: wait_until() re-checks a condition as output arrives, until a
// timeout; wait_quiet() reads until nothing has come for a while. All waits
// read the program's output into the emulator; nothing is read behind the
// test's back.
//
// Helpers for fixtures (fixture_viewer.h) make viewers of small documents.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/virtual_terminal.h"

namespace pagina_test {

struct SessionOptions {
    int rows = 25;
    int columns = 80;
    // The pseudo-terminal reports no size (0x0, as a serial line does);
    // the emulator still has rows x columns.
    bool size_unknown = false;
    // Extra environment entries, "NAME=value"; they override the inherited
    // ones. TERM is xterm-256color unless given here; COLORTERM is not
    // inherited (the 16 ANSI colours) unless given here.
    std::vector<std::string> environment;
    std::vector<std::string> arguments;  // after argv[0]
    // When set, standard output goes to this file (created or emptied)
    // instead of the terminal. Standard error stays on the terminal.
    std::string stdout_path;
    // PAGINA_KEEP_SCREEN=1: no alternate screen, the last screen left on
    // the terminal at quitting. Not inherited from the tests' own
    // environment either way.
    bool keep_screen = false;
    // Start the program with SIGHUP ignored, as nohup does.
    bool ignore_hangup = false;
    std::string working_directory;
};

using Clock = std::chrono::steady_clock;

// How long a wait for a state the test expects lasts at most: generous,
// for a machine loaded by other work; a sound run takes milliseconds, and
// only a failing one waits this long.
constexpr int state_wait_ms = 30000;

class TerminalSession {
public:
    TerminalSession();
    ~TerminalSession();  // kills the program if it still runs
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Opens a pseudo-terminal of the options' size and starts the program
    // on it, in a new session with the terminal as its controlling one.
    bool start(const std::string& path, const SessionOptions& options = {});

    // Sends bytes as typed.
    void send(const std::string& bytes);
    // Sends the bytes the emulator (an xterm-like terminal) sends for a key,
    // in the modes the program has set (application cursor keys and so on).
    void press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
    void type(const std::string& text);  // each character as a key press

    // Reads output for at most timeout_ms; true when some arrived.
    bool pump(int timeout_ms);
    // Reads until no output has come for quiet_ms (true), or timeout_ms
    // passed first (false).
    bool wait_quiet(int quiet_ms = 100, int timeout_ms = state_wait_ms);
    // Reads until the condition holds (true) or timeout_ms passed (false).
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = state_wait_ms);
    // Until the row's text contains the text (UTF-8).
    bool wait_for_text(int row, const std::string& text, int timeout_ms = state_wait_ms);

    const VirtualTerminal& screen() const { return *terminal_; }
    VirtualTerminal& screen() { return *terminal_; }
    std::string row_text(int row) const { return terminal_->row_text(row); }

    // Everything the program wrote to the terminal so far, and when the
    // last of it came.
    const std::string& output() const { return output_; }
    size_t bytes_received() const { return output_.size(); }
    Clock::time_point last_output_time() const { return last_output_; }

    // Resizes the terminal (the program gets SIGWINCH) and the emulator.
    // With clear_screen the emulator also forgets what it shows, so only
    // what the program sends afterwards is on it.
    void resize(int rows, int columns, bool clear_screen = false);

    // Sends a signal to the program.
    void signal(int signal_number);
    // Closes the terminal's master side: the terminal hangs up.
    void hang_up();

    // Waits for the program to end (reading its output meanwhile). Gives
    // the exit status, or 128 + the signal number when a signal ended it;
    // nothing when it still runs after timeout_ms.
    std::optional<int> wait_exit(int timeout_ms = state_wait_ms);
    // The same without reading anything: a terminal that stopped reading,
    // so that what the program writes stays blocked.
    std::optional<int> wait_exit_unread(int timeout_ms);
    // The raw wait status and CPU time of the ended program.
    int wait_status() const { return wait_status_; }
    double cpu_seconds() const { return cpu_seconds_; }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The terminal's settings as `stty -g` prints them.
    std::string stty_settings() const;
    // The settings when the terminal was opened, before the program ran.
    const std::string& initial_stty_settings() const { return initial_settings_; }

private:
    void feed(const char* bytes, size_t count);
    std::optional<int> wait_for_end(int timeout_ms, bool reading);
    int master_ = -1;
    int slave_ = -1;  // kept open so the settings can be read after the end
    std::string slave_name_;
    pid_t pid_ = -1;
    int wait_status_ = 0;
    double cpu_seconds_ = 0;
    std::string output_;
    Clock::time_point last_output_;
    std::string initial_settings_;
    VirtualTerminal* terminal_;
};

// Runs a program with no controlling terminal (a new session, standard
// input from /dev/null, standard output and error to pipes).
struct DetachedRun {
    int exit_status = -1;  // 128 + signal when a signal ended it; -1: did not end
    std::string standard_output;
    std::string standard_error;
};
DetachedRun run_without_terminal(const std::string& path, int timeout_ms = 5000);

// "Row=0001" style helpers for the status row are the tests' business; the
// harness only knows terminals.

}  // namespace pagina_test
