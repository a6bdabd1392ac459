#include "terminal/terminal_sequences.h"

#include "console/cp437.h"
#include "console/pc_colours.h"

// The pieces of leave_sequence, which is a constant; the writers below
// use the same pieces.
#define PAGINA_SAVE_CURSOR "\x1b" "7"
// Split in two because a hex escape takes in the hex digits after it: unsplit, the 8 would become
// part of the escape's number.
#define PAGINA_RESTORE_CURSOR "\x1b" "8"
#define PAGINA_WHOLE_SCREEN_REGION "\x1b[r"
#define PAGINA_DEFAULT_COLOURS "\x1b[0m"
#define PAGINA_FIRST_CHARACTER_SET "\x0f"
#define PAGINA_ASCII_AS_FIRST_SET "\x1b(B"

namespace sequences {

namespace {
bool same_text(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // Equal only if both strings ended together: "24bit" against "24bits" stops at 0 against 's'.
    return *a == *b;
}

// ESC [ n final, with n left out where it is 1 (the default).
void put_counted(Output& out, int n, char final_byte) {
    put(out, "\x1b[");
    // Callers skip a move of 0 themselves: terminals take a 0 here as 1.
    if (n != 1) put_number(out, n);
    put(out, static_cast<uint8_t>(final_byte));
}

// One SGR parameter list, separated by ';'.
struct Parameters {
    Output& out;
    bool first;
    void add(int value) {
        if (!first) put(out, ';');
        put_number(out, value);
        first = false;
    }
};

// A 24-bit colour: 38 (foreground) or 48 (background), 2, red, green, blue.
void add_rgb(Parameters& p, int selector, int pc_colour) {
    VgaRgb rgb = vga_palette[pc_colour];
    p.add(selector);
    p.add(2);
    p.add(rgb.red);
    p.add(rgb.green);
    p.add(rgb.blue);
}

void add_foreground(Parameters& p, ColourMode mode, uint8_t attr) {
    int colour = foreground_colour(attr);
    if (mode == ColourMode::vga_rgb) {
        add_rgb(p, 38, colour);
    } else {
        // Brightness picks the base, 90 instead of 30, and is masked off for the table: colour 12
        // gives 90 + ansi_colour[4].
        p.add(((colour & attr_bright) != 0 ? 90 : 30) + ansi_colour[colour & ~attr_bright]);
    }
}

void add_background(Parameters& p, ColourMode mode, uint8_t attr) {
    int colour = background_colour(attr);
    if (mode == ColourMode::vga_rgb) {
        add_rgb(p, 48, colour);
    } else {
        p.add(40 + ansi_colour[colour]);
    }
}
}  // namespace

Output buffer_output(uint8_t* bytes, size_t capacity) {
    return {bytes, capacity, 0, false};
}

Output counting_output(size_t limit) {
    // A limit of 0 never sets overflowed.
    return {nullptr, limit, 0, false};
}

void put(Output& out, uint8_t byte) {
    if (out.bytes == nullptr) {
        // Counting goes on past the limit, while a full buffer keeps its length and drops the
        // byte, so its contents may end inside a sequence.
        if (++out.length > out.capacity && out.capacity > 0) out.overflowed = true;
    } else if (out.length < out.capacity) {
        out.bytes[out.length++] = byte;
    } else {
        out.overflowed = true;
    }
}

void put(Output& out, const char* text) {
    while (*text != 0) put(out, static_cast<uint8_t>(*text++));
}

void put_number(Output& out, int n) {
    // Digits come lowest first, so 132 is stored as 2, 3, 1 and sent from the back. The loop runs
    // once even for 0. n must lie between 0 and 99999999.
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 8);
    while (count > 0) put(out, static_cast<uint8_t>(digits[--count]));
}

namespace {
// The one place a screen byte becomes the bytes of its glyph.
int encode_glyph(uint8_t character, uint8_t* bytes) {
    if (is_blank(character)) {
        bytes[0] = ' ';
        return 1;
    }
    return utf8_encode(cp437_to_unicode(character), bytes);
}
}  // namespace

void put_glyph(Output& out, uint8_t character) {
    uint8_t bytes[4];
    if (out.bytes == nullptr) {
        // Only counted: the lengths are known once encoded.
        static uint8_t lengths[256];
        // Length 0 marks a character not measured yet; even a blank takes one byte.
        if (lengths[character] == 0) lengths[character] = static_cast<uint8_t>(encode_glyph(character, bytes));
        out.length += lengths[character];
        if (out.capacity > 0 && out.length > out.capacity) out.overflowed = true;
        return;
    }
    int length = encode_glyph(character, bytes);
    for (int i = 0; i < length; ++i) put(out, bytes[i]);
}

ColourMode colour_mode_for(const char* colorterm) {
    if (colorterm != nullptr && (same_text(colorterm, "truecolor") || same_text(colorterm, "24bit"))) {
        return ColourMode::vga_rgb;
    }
    return ColourMode::ansi;
}

void put_colours(Output& out, ColourMode mode, bool from_known, uint8_t from, uint8_t attr) {
    put(out, "\x1b[");
    Parameters p{out, true};
    if (!from_known) {
        // The reset goes first, as it would undo parameters placed before it.
        p.add(0);
        if (blinks(attr)) p.add(5);
        add_foreground(p, mode, attr);
        add_background(p, mode, attr);
    } else {
        // Bits that differ are 1: from 0x07 to 0x17 leaves 0x10, so only the background is sent.
        // from must differ from attr, since ESC [ m without parameters is a full reset.
        uint8_t changed = static_cast<uint8_t>(from ^ attr);
        if (blinks(changed)) p.add(blinks(attr) ? 5 : 25);
        if (foreground_colour(changed) != 0) add_foreground(p, mode, attr);
        if (background_colour(changed) != 0) add_background(p, mode, attr);
    }
    put(out, 'm');
}

void put_default_colours(Output& out) {
    put(out, PAGINA_DEFAULT_COLOURS);
}

void put_position(Output& out, int row, int column) {
    put(out, "\x1b[");
    // The row is left out only for home: (0, 5) gives ESC [ 1 ; 6 H, (4, 0) gives ESC [ 5 H.
    if (row != 0 || column != 0) put_number(out, row + 1);
    if (column != 0) {
        put(out, ';');
        put_number(out, column + 1);
    }
    put(out, 'H');
}

void put_column(Output& out, int column) {
    put_counted(out, column + 1, 'G');
}

void put_row(Output& out, int row) {
    put_counted(out, row + 1, 'd');
}

void put_forward(Output& out, int n) {
    put_counted(out, n, 'C');
}

void put_back(Output& out, int n) {
    put_counted(out, n, 'D');
}

void put_up(Output& out, int n) {
    put_counted(out, n, 'A');
}

void put_down(Output& out, int n) {
    put_counted(out, n, 'B');
}

void put_carriage_return(Output& out) {
    put(out, '\r');
}

void put_line_feeds(Output& out, int n) {
    // Raw mode turns output processing off, so the column stays.
    for (int i = 0; i < n; ++i) put(out, '\n');
}

void put_reverse_index(Output& out) {
    put(out, "\x1b" "M");
}

void put_save_cursor(Output& out) {
    put(out, PAGINA_SAVE_CURSOR);
}

void put_restore_cursor(Output& out) {
    put(out, PAGINA_RESTORE_CURSOR);
}

void put_repeat(Output& out, int n) {
    put_counted(out, n, 'b');
}

void put_erase_to_line_end(Output& out) {
    put(out, "\x1b[K");
}

void put_erase_characters(Output& out, int n) {
    put_counted(out, n, 'X');
}

void put_erase_screen(Output& out) {
    put(out, "\x1b[2J");
}

void put_delete_lines(Output& out, int n) {
    put_counted(out, n, 'M');
}

void put_scroll_region(Output& out, int top, int bottom) {
    put(out, "\x1b[");
    put_number(out, top + 1);
    put(out, ';');
    put_number(out, bottom + 1);
    put(out, 'r');
}

void put_whole_screen_region(Output& out) {
    put(out, PAGINA_WHOLE_SCREEN_REGION);
}

// Resetting the region homes the cursor, hence the save and restore around it. The restore also
// brings back the saved colours, so the default colours must come last.
const char leave_sequence[] = PAGINA_SAVE_CURSOR PAGINA_WHOLE_SCREEN_REGION PAGINA_RESTORE_CURSOR
    PAGINA_DEFAULT_COLOURS;
const size_t leave_sequence_length = sizeof leave_sequence - 1;
const char leave_keeping_save_slot[] = PAGINA_WHOLE_SCREEN_REGION PAGINA_DEFAULT_COLOURS;

// The soft reset (DECSTR) puts back insert, origin, autowrap, keypad and
// cursor-key modes, the visible cursor, the character sets, the scroll
// region and colours; the same modes follow one by one for terminals that
// have no soft reset, and the reports a terminal sends unasked (mouse,
// focus, bracketed paste), which not every soft reset turns off.
const char after_print_sequence[] = PAGINA_FIRST_CHARACTER_SET PAGINA_ASCII_AS_FIRST_SET
    "\x1b[!p"                  // soft reset
    "\x1b[4l"                  // replace, not insert
    "\x1b>"                    // numeric keypad
    "\x1b[?1l\x1b[?6l\x1b[?7h\x1b[?25h"  // cursor keys, origin, autowrap, cursor shown
    // Mouse reports of every kind, one mode a sequence (not every
    // terminal reads a list).
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1016l"
    "\x1b[?1004l\x1b[?2004l"  // focus and paste reports
    PAGINA_SAVE_CURSOR PAGINA_WHOLE_SCREEN_REGION PAGINA_RESTORE_CURSOR PAGINA_DEFAULT_COLOURS;
const size_t after_print_sequence_length = sizeof after_print_sequence - 1;

void put_leave_to_prompt_row(Output& out, int row, bool erase_row) {
    put_whole_screen_region(out);
    put_default_colours(out);
    put_position(out, row, 0);
    if (erase_row) put_erase_to_line_end(out);
}

const char alternate_scroll_saved_and_on[] = "\x1b[?1007s\x1b[?1007h";
const char alternate_scroll_put_back[] = "\x1b[?1007r";
const char alternate_scroll_on[] = "\x1b[?1007h";

}  // namespace sequences
