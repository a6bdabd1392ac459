// Turns the bytes a terminal sends for a key press into the PC keyboard's
// scan and character codes (US layout). A pure function over a byte buffer:
// it keeps no state between calls.
//
// What it understands: the sequences of xterm (CSI and SS3 forms, with the
// ";m" modifier parameter), VT220 (CSI n ~), rxvt (CSI n ~ $ ^ @, lower-case
// arrow finals for Shift, SS3 lower-case for Ctrl), the Linux console
// (CSI [ A..E for F1-F5) and tmux/screen; ESC before a key as Alt; control
// bytes as Ctrl+letter; printable ASCII; UTF-8 as the code page 437 byte
// that shows the character. A sequence it does not know is consumed whole
// and dropped.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "console/console.h"

struct KeyDecoding {
    // Bytes taken from the front of the buffer. 0 only when more bytes may
    // come and the bytes so far begin a longer sequence: call again when
    // more have arrived, or with more_may_come false once the wait for them
    // is over (a lone ESC is then the Esc key).
    size_t consumed;
    // False when the consumed bytes are dropped (an unknown sequence, a
    // character code page 437 cannot show, a stray byte).
    bool has_key;
    Key key;
};

// A sequence this long that has not ended is given up on and dropped, so
// the caller never needs to hold more than this many bytes to get an answer.
constexpr size_t longest_key_sequence = 32;

// Decodes the key at the front of bytes[0..count). With count > 0 and
// more_may_come false, at least one byte is always consumed.
KeyDecoding decode_key(const uint8_t* bytes, size_t count, bool more_may_come);
