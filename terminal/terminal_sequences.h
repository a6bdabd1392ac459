// The bytes the terminal build sends: text, numbers, colours, cursor
// moves, erases and the scroll region. Each sequence is written in one
// place only. An output without a buffer only counts, so what a sequence
// costs is what it writes there (cost_of).
//
// Rows and columns count from 0 here; the sequences count from 1.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace sequences {

struct Output {
    uint8_t* bytes;  // nullptr: the bytes are only counted
    size_t capacity;  // counted only: 0, or the count past which overflowed is set
    size_t length;
    bool overflowed;
};

Output buffer_output(uint8_t* bytes, size_t capacity);
Output counting_output(size_t limit = 0);

// What a writer puts into an output, counted.
template <typename Write>
int cost_of(Write write) {
    Output counter = counting_output();
    write(counter);
    return static_cast<int>(counter.length);
}

void put(Output& out, uint8_t byte);
void put(Output& out, const char* text);
void put_number(Output& out, int n);

// ---- Text --------------------------------------------------------------

// A blank (0x00 or space) is a space.
inline bool is_blank(uint8_t character) {
    return character == 0 || character == ' ';
}
// A screen byte as its code page 437 glyph in UTF-8.
void put_glyph(Output& out, uint8_t character);

// ---- Colours -----------------------------------------------------------

// The 16 ANSI colours (the terminal's theme decides how they look), or
// the PC's own palette as 24-bit colour.
enum class ColourMode : uint8_t { ansi, vga_rgb };

// The mode for a terminal whose COLORTERM is this (nullptr: not set):
// 24-bit where it says "truecolor" or "24bit".
ColourMode colour_mode_for(const char* colorterm);

// Sets the colours to the attribute: foreground from bits 0-3, background
// from bits 4-6 (never bright), blink from bit 7. From known colours only
// the parts that differ are sent; from unknown ones all, after a reset.
void put_colours(Output& out, ColourMode mode, bool from_known, uint8_t from, uint8_t attr);
// The terminal's own colours.
void put_default_colours(Output& out);

// ---- Cursor moves ------------------------------------------------------

void put_position(Output& out, int row, int column);  // CUP; home when (0, 0)
void put_column(Output& out, int column);              // CHA
void put_row(Output& out, int row);                    // VPA
void put_forward(Output& out, int n);                  // CUF
void put_back(Output& out, int n);                     // CUB
void put_up(Output& out, int n);                       // CUU
void put_down(Output& out, int n);                     // CUD
void put_carriage_return(Output& out);
// Line feeds: the cursor goes down; at the bottom of the scroll region
// the region scrolls up instead.
void put_line_feeds(Output& out, int n);
// At the top of the scroll region the region scrolls down.
void put_reverse_index(Output& out);

// The cursor's position and the colours, saved in the terminal's one slot
// and put back from it (DECSC, DECRC).
void put_save_cursor(Output& out);
void put_restore_cursor(Output& out);

// The character just written, n more times (REP), where the terminal has
// it.
void put_repeat(Output& out, int n);

// ---- Erases, in the current background ---------------------------------

void put_erase_to_line_end(Output& out);      // EL
void put_erase_characters(Output& out, int n);  // ECH, the cursor stays
void put_erase_screen(Output& out);           // ED 2, the cursor stays
void put_delete_lines(Output& out, int n);    // DL, inside the scroll region

// ---- Scroll region -----------------------------------------------------

// Rows top to bottom scroll; the cursor goes home.
void put_scroll_region(Output& out, int top, int bottom);
// The whole screen scrolls again; the cursor goes home.
void put_whole_screen_region(Output& out);

// Puts a terminal back as frames found it, from any state and without
// knowing it: the scroll region the whole screen (the cursor saved and put
// back around it) and the terminal's own colours. A constant, so a signal
// handler can write it.
extern const char leave_sequence[];
extern const size_t leave_sequence_length;
// The same without the save slot, which it leaves as it was: the cursor
// goes home.
extern const char leave_keeping_save_slot[];

// After text printed onto a terminal, which may hold any control bytes:
// the character set back to the first with its default (SI, G0 as ASCII),
// the terminal's modes back to their defaults (a soft reset, then insert,
// keypad, cursor keys, origin, autowrap, the cursor shown and no mouse,
// focus or paste reports), then leave_sequence. The viewer's own modes
// are set again after it.
extern const char after_print_sequence[];
extern const size_t after_print_sequence_length;

// Puts a terminal back at the viewer's end, from any state and without
// knowing it, without the save slot: the scroll region the whole screen,
// the terminal's own colours, the cursor at the start of row (where the
// shell's prompt comes, under the page on a terminal that keeps it), that
// row erased unless it is already blank. Writes no more than
// leave_to_prompt_row_size bytes; a signal handler can call it.
constexpr size_t leave_to_prompt_row_size = 24;
void put_leave_to_prompt_row(Output& out, int row, bool erase_row);

// Alternate scroll mode: on the alternate screen the wheel sends cursor
// keys, with no mouse reporting. The terminal's own setting is saved
// before it is set, and put back at the end (XTSAVE, XTRESTORE).
extern const char alternate_scroll_saved_and_on[];
extern const char alternate_scroll_put_back[];
// The mode set again, its saved setting left alone (after a print onto
// the terminal, which may have turned it off).
extern const char alternate_scroll_on[];

}  // namespace sequences
