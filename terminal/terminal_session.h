// The controlling terminal the viewer draws on and reads keys from: opened
// as /dev/tty, put in raw mode, and put back as it was on every way out
// (normal end, termination and hangup signals, fatal signals, end of input).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

// Opens the terminal and checks it can place its cursor (not TERM=dumb) and
// has at least 80x24 cells; only then are its modes changed, and where
// the terminal has an alternate screen (and PAGINA_KEEP_SCREEN=1 is not
// set) the viewer takes it. On failure a
// message naming the program is on standard error, the terminal is
// untouched, and the result is false. SIGPIPE is ignored from here on.
bool open_terminal(const char* program_name);

// Whether the viewer may draw on the terminal now: its process group is
// the terminal's foreground group and the terminal is in raw mode. Taken
// back into the foreground (after a stop and fg), raw mode is set again
// and a repaint requested; in the background (after bg) nothing is
// touched, not even the modes, until the terminal is ours again.
bool take_terminal();

// Resets the colours and the scroll region, puts the cursor at the start
// of the status row, erased (where the shell's prompt comes on a terminal
// that keeps the page), puts alternate scroll mode back as the terminal
// had it, leaves the alternate screen and puts the terminal's modes back, waiting a bounded time for a
// terminal that does not read. Safe to call more than once.
void close_terminal();

// Whether the viewer shows its screen on the terminal's alternate screen
// (the normal one, with the shell's history, comes back at the end).
bool uses_alternate_screen();

// Whether the terminal's description says its erases, deletes and scrolls
// fill cells with the current background (bce). Without a description,
// false: the frames then write every cell themselves.
bool terminal_erases_in_colour();

// Whether the terminal's description says it repeats the character
// before as CSI n b (rep).
bool terminal_repeats_character();

// The screen was left on the terminal at quitting with the cursor at the
// prompt row's start (the status row, cleared; the last row of a terminal
// too small for the screen): putting the terminal back leaves that row as
// it is.
void note_prompt_row_ready();

// Puts the terminal back as well as it can and ends the program with
// status 1: the terminal went away or its input ended, which is not a
// quit the reader asked for.
[[noreturn]] void end_on_hangup();

// The terminal's size; where it reports none (0x0, a serial line), LINES
// and COLUMNS from the environment. False when neither says it.
bool terminal_size(uint16_t& rows, uint16_t& columns);

// Whether the terminal was resized or taken back after a stop since the
// last call: the whole screen must be painted again.
bool take_repaint_request();

enum class InputWait { ready, timed_out, interrupted, ended };
// Waits until input can be read, timeout_ms passes (-1: no limit) or a
// signal that asks for a repaint arrives. While the terminal is not ours
// it reads nothing and gives interrupted after a short wait.
InputWait wait_for_input(int timeout_ms);
// Reads what is there: the byte count, 0 when nothing was read, -1 at end
// of input.
ssize_t read_input(uint8_t* bytes, size_t capacity);
// Writes all the bytes in one write() where the terminal takes them;
// false when the terminal went away. What is left when the viewer was
// stopped and continued meanwhile is dropped (a repaint follows).
bool write_output(const uint8_t* bytes, size_t count);
