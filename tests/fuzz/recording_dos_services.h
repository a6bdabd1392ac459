// DOS services for the viewer fuzz target: nothing is written anywhere.
// Create and open succeed or fail as the input chooses; each call is
// counted and checked (a zero-terminated name of at most 64 bytes, writes
// and closes only on open handles, the write covering the whole document
// text), so the target can tell what print did.
#pragma once
#include <cstdint>

enum class PrintOutcome : uint8_t {
    create_succeeds,
    only_open_succeeds,
    both_fail,
};

struct DosCalls {
    int creates = 0;
    int opens = 0;
    int writes = 0;
    int closes = 0;
    int open_handles = 0;
};

// Resets the counts and chooses the outcome of the next creates and opens;
// the prompt goes to the screen (through teletype) when on_console is set,
// else nowhere.
void reset_recording_dos(PrintOutcome outcome, bool on_console);
const DosCalls& dos_calls();
