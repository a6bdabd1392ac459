// The markup of the document text, written once for the viewer and the
// image builder. A tilde opens a sequence whose meaning the next byte
// decides: a second tilde is an escaped tilde; '#' and any one byte, the
// name, make an anchor marker; two hex digits make a colour code (the
// attribute, high digit the background); a tilde and one hex digit drop
// the tilde and show the digit; a tilde before anything else is shown.
//
// The renderer reads a line step by step with read_markup. The anchor jump
// looks for markers with a plain scan of its own, find_anchor_in_line: a
// tilde, '#', the name, where "~~" opens nothing. The two readings differ
// where a marker's name is itself a tilde: "~#~#1" shows "#1", and F1
// finds the anchor '1' at its second tilde.
#pragma once
#include <stdint.h>

constexpr uint8_t tilde = 0x7E;
constexpr uint8_t anchor_sign = '#';
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t line_feed = 0x0A;

// '0'-'9' give 0-9, 'A'-'F' and 'a'-'f' give 10-15, every other byte -1.
int8_t hex_digit_value(uint8_t byte);

// One step of a line as the renderer reads it from a byte. A kind's low
// two bits are the bytes it takes (markup_length).
struct MarkupStep {
    enum Kind : uint8_t {
        line_end = 0,       // the CR or LF: nothing taken
        shown = 1,          // one cell showing value
        escaped_tilde = 2,  // "~~": one cell showing value, the tilde
        anchor = 3,         // value is the name, whatever byte it is; nothing shown
        dropped_tilde = 5,  // the tilde before one hex digit; the digit is read next
        colour_code = 7,    // value is the attribute; nothing shown
    };
    Kind kind;
    uint8_t value;
};
constexpr uint8_t markup_length(MarkupStep::Kind kind) {
    return kind & 3;
}
constexpr bool shows_a_cell(MarkupStep::Kind kind) {
    return kind == MarkupStep::shown || kind == MarkupStep::escaped_tilde;
}
MarkupStep read_markup(const uint8_t* at);

// Looks for the marker '~' '#' name in the line from the given byte up to
// its CR, as the anchor jump does; gives the address of the marker's '~',
// or null.
const uint8_t* find_anchor_in_line(const uint8_t* from, uint8_t anchor_name);
// The next place from the given byte where the anchor jump sees a marker
// (of any name: the name is the byte two after the address), or null at
// the line's CR.
const uint8_t* next_anchor_marker(const uint8_t* from);
