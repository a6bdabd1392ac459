// pagina-build --view: the viewer made, shown in this terminal at once.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Starts the program in this terminal and waits for it, as a shell would:
// Ctrl+C and Ctrl+\ are the viewer's, and a signal that would end the
// builder (SIGTERM, SIGHUP, SIGINT, SIGQUIT sent to it alone) is passed on
// to the viewer, which is waited for; the builder then ends by that same
// signal. Gives the viewer's exit status (128 + the signal that ended it).
// The messages printed before are said again once the viewer is gone.
int view(const std::vector<uint8_t>& program);

class PassedSignals;
class SavedTerminal;

// One viewer running in this terminal, while the builder holds on to the
// ending signals as view() does. The live preview starts one on every save.
class ShownViewer {
public:
    // Starts the program with `environment` ("NAME=value") added to its
    // own and the descriptor `kept_fd` (unless -1) left open in it; fails
    // when it can't be started.
    ShownViewer(const std::vector<uint8_t>& program, const std::vector<std::string>& environment, int kept_fd);
    ~ShownViewer();  // ends it (end()) when it still runs
    ShownViewer(const ShownViewer&) = delete;
    ShownViewer& operator=(const ShownViewer&) = delete;

    // Whether it has ended, without waiting; its wait status in `status`.
    bool ended(int& status);
    // Waits for its end; gives its wait status.
    int wait();
    // Ends it with SIGTERM (which puts the terminal back) and waits.
    void end();
    // Whether an ending signal was sent to the builder (and passed on).
    static bool signalled();

private:
    // Once it has ended: the terminal put back if the viewer could not.
    void after_end(int status);

    std::unique_ptr<SavedTerminal> terminal_;
    std::unique_ptr<PassedSignals> signals_;
    pid_t child_ = -1;
};

// The exit status a shell gives for a wait status: 128 + the signal.
int exit_status_of(int wait_status);
// Says again, below the screen the viewer leaves, the messages printed.
void say_messages_again();
// Ends the builder by the signal it passed on to the viewer, if any.
void end_by_passed_signal();
