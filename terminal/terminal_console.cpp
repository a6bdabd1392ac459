// The console's key service for the terminal build. Before each wait for
// a key the terminal is brought up to date with the screen model; then the
// bytes the terminal sends are decoded into PC keys.
#include "terminal/terminal_console.h"

#include <stdio.h>
#include <stdlib.h>

#include "console/console.h"
#include "console/screen_model.h"
#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"
#include "posix/posix_dos_services.h"
#include "terminal/preview_link.h"
#include "terminal/terminal_sequences.h"
#include "terminal/terminal_session.h"

namespace {
// How long the rest of an escape sequence may take to arrive: a lone ESC
// is the Esc key once this has passed.
constexpr int sequence_wait_ms = 30;

TerminalPicture shown;
bool screen_fits = false;
uint8_t frame[frame_buffer_size];
uint8_t input[256];
size_t input_length = 0;
// A long terminal reply or sequence whose rest is still to be dropped.
Dropping dropping = Dropping::nothing;

// What a terminal too small for the screen shows instead, cut to its
// width: the least it takes is the screen without its banner row.
const char* too_small_text() {
    static char text[64];
    if (text[0] == 0) {
        snprintf(text, sizeof text, "Window too small: make it at least %dx%d", screen_columns, screen_rows - 1);
    }
    return text;
}

// The terminal cleared in its own colours and the short line at its top.
void show_too_small(uint16_t rows, uint16_t columns) {
    if (rows == 0 || columns == 0) return;
    sequences::Output out = sequences::buffer_output(frame, sizeof frame);
    sequences::put_default_colours(out);
    sequences::put_position(out, 0, 0);
    sequences::put_erase_screen(out);
    const char* text = too_small_text();
    for (size_t i = 0; text[i] != 0 && i < columns; ++i) sequences::put(out, static_cast<uint8_t>(text[i]));
    if (!write_output(frame, out.length)) end_on_hangup();
}

// After a resize the whole screen is painted again; while the terminal is
// smaller than the screen without its banner it shows only a line saying so, until it is large
// enough again. The keys typed meanwhile still work on the screen model.
void take_new_size() {
    uint16_t rows = 0, columns = 0;
    if (!terminal_size(rows, columns)) return;
    screen_fits = rows >= least_terminal_rows && columns >= least_terminal_columns;
    // The scroll region the frames keep is reset at once: the terminal
    // may be too small for frames now.
    uint8_t leave[16];
    size_t length = leave_terminal(shown, leave, sizeof leave);
    if (!write_output(leave, length)) end_on_hangup();
    forget_terminal(shown, rows, columns);
    if (!screen_fits) show_too_small(rows, columns);
}

void drop_input(size_t count) {
    for (size_t i = count; i < input_length; ++i) input[i - count] = input[i];
    input_length -= count;
}

void read_more_input() {
    ssize_t n = read_input(input + input_length, sizeof input - input_length);
    if (n < 0) end_on_hangup();
    input_length += static_cast<size_t>(n);
}

// The screen painted whole on a terminal smaller than 80x24: only the
// cells that lie on it, row by row from each row's start, so nothing wraps
// or scrolls. Used once, at quitting.
void put_clipped_paint(sequences::Output& out, uint16_t rows, uint16_t columns) {
    int shown_rows = rows < screen_rows ? rows : screen_rows;
    int shown_columns = columns < screen_columns ? columns : screen_columns;
    sequences::put_whole_screen_region(out);
    for (int row = 0; row < shown_rows; ++row) {
        sequences::put_position(out, row, 0);
        bool pen_known = false;
        uint8_t pen = 0;
        for (int column = 0; column < shown_columns; ++column) {
            Cell cell = screen.cells[row][column];
            if (!pen_known || cell.attr != pen) {
                sequences::put_colours(out, shown.colours, pen_known, pen, cell.attr);
                pen = cell.attr;
                pen_known = true;
            }
            sequences::put_glyph(out, cell.character);
        }
    }
}
}  // namespace

void start_terminal_screen() {
    shown.colours = sequences::colour_mode_for(getenv("COLORTERM"));
    shown.keep_save_slot = uses_alternate_screen();
    shown.erase_fills_colour = terminal_erases_in_colour();
    shown.repeats_character = terminal_repeats_character();
    take_new_size();
}

void update_terminal() {
    if (!take_terminal()) return;  // in the background: the screen is not ours
    if (take_repaint_request()) take_new_size();
    // A print to the terminal itself wrote over the screen: paint it whole.
    if (take_printed_on_terminal()) forget_terminal(shown, shown.terminal_rows, shown.terminal_columns);
    if (!screen_fits) return;
    size_t length = write_frame(shown, screen, frame, sizeof frame);
    if (length > 0 && !write_output(frame, length)) end_on_hangup();
}

void finish_terminal_screen() {
    // The normal screen comes back as it was: nothing to leave on it.
    if (uses_alternate_screen()) return;
    if (!take_terminal()) return;
    uint16_t rows = 0, columns = 0;
    if (!terminal_size(rows, columns) || rows == 0 || columns == 0) return;
    if (rows != shown.terminal_rows || columns != shown.terminal_columns) take_new_size();
    take_repaint_request();
    sequences::Output out = sequences::buffer_output(frame, sizeof frame);
    if (screen_fits) {
        if (take_printed_on_terminal()) forget_terminal(shown, rows, columns);
        out.length = write_frame(shown, screen, frame, sizeof frame);
    } else {
        put_clipped_paint(out, rows, columns);
    }
    // A shell's prompt starts where the cursor is: on the cleared status
    // row, where the DOS prompt would come, or on the last row there is.
    int prompt_row = rows < screen_rows ? rows - 1 : screen_rows - 1;
    if (screen_fits) prompt_row = screen_rows - 1 - shown.shadow.top_row;
    sequences::put_position(out, prompt_row, 0);
    if (write_output(frame, out.length)) note_prompt_row_ready();
}

Key read_key() {
    // A live preview's start line is on screen before the first frame.
    go_to_preview_line();
    for (;;) {
        reap_spoolers();
        // Told before the frame, so the line on screen is always the one
        // the builder knows.
        report_preview_line();
        update_terminal();
        if (input_length > 0) {
            KeyDecoding decoded = decode_key(input, input_length, true, dropping);
            dropping = decoded.dropping;
            if (decoded.consumed > 0) {
                drop_input(decoded.consumed);
                if (decoded.has_key) return decoded.key;
                continue;
            }
        }
        // Nothing pending: wait as long as it takes. The start of a
        // sequence pending, or the rest of one being dropped: wait a
        // little for its rest.
        bool partial = input_length > 0 || dropping != Dropping::nothing;
        switch (wait_for_input(partial ? sequence_wait_ms : -1)) {
            case InputWait::ready:
                read_more_input();
                break;
            case InputWait::timed_out: {
                KeyDecoding decoded = decode_key(input, input_length, false, dropping);
                dropping = decoded.dropping;
                drop_input(decoded.consumed);
                if (decoded.has_key) return decoded.key;
                break;
            }
            case InputWait::interrupted:
                break;
            case InputWait::ended:
                end_on_hangup();
        }
    }
}
