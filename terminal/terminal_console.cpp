// The console's key service for the terminal build. Before each wait for
// a key the terminal is brought up to date with the screen model; then the
// bytes the terminal sends are decoded into PC keys.
#include "terminal/terminal_console.h"

#include "console/console.h"
#include "console/screen_model.h"
#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"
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

// After a resize the whole screen is painted again; while the terminal is
// smaller than 80x25 nothing is drawn, until it is large enough again.
void take_new_size() {
    uint16_t rows = 0, columns = 0;
    if (!terminal_size(rows, columns)) return;
    screen_fits = rows >= screen_rows && columns >= screen_columns;
    forget_terminal(shown, rows, columns);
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
}  // namespace

void start_terminal_screen() {
    take_new_size();
}

void update_terminal() {
    if (take_repaint_request()) take_new_size();
    if (!screen_fits) return;
    size_t length = write_frame(shown, screen, frame, sizeof frame);
    if (length > 0 && !write_output(frame, length)) end_on_hangup();
}

Key read_key() {
    for (;;) {
        update_terminal();
        if (input_length > 0) {
            KeyDecoding decoded = decode_key(input, input_length, true);
            if (decoded.consumed > 0) {
                drop_input(decoded.consumed);
                if (decoded.has_key) return decoded.key;
                continue;
            }
        }
        // Nothing pending: wait as long as it takes. The start of a
        // sequence pending: wait a little for its rest.
        switch (wait_for_input(input_length > 0 ? sequence_wait_ms : -1)) {
            case InputWait::ready:
                read_more_input();
                break;
            case InputWait::timed_out: {
                KeyDecoding decoded = decode_key(input, input_length, false);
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
