// The terminal --view shows the viewer on, put back when the viewer could
// not do it itself. The viewer restores the terminal on every way out it
// sees; killed outright (SIGKILL, an out-of-memory kill) it runs no code,
// and the terminal stays raw, on the alternate screen. The builder saved
// the modes before it started the viewer and knows what the viewer sets,
// so it puts the terminal back then.
#pragma once
#include <termios.h>

class SavedTerminal {
public:
    // Opens the controlling terminal and saves its modes; without one,
    // nothing is saved and nothing will be put back.
    SavedTerminal();
    ~SavedTerminal();
    SavedTerminal(const SavedTerminal&) = delete;
    SavedTerminal& operator=(const SavedTerminal&) = delete;

    // After the viewer ended with this wait status: if a signal ended it
    // and the modes are not those saved, the viewer's way out did not run.
    // The builder then leaves what the viewer's frames set (the scroll
    // region, the colours, the wheel's mode and the alternate screen, as
    // the viewer leaves them) and sets the saved modes again. Only while
    // the builder is in the terminal's foreground.
    void put_back_after(int wait_status);

private:
    int tty_ = -1;
    termios saved_{};
};
