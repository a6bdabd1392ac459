// Turns the bytes a terminal sends for a key press into the PC keyboard's
// scan and character codes (US layout, console/pc_keyboard). A pure
// function over a byte buffer: what one call leaves for the next (a long
// sequence being dropped) is in its result, and the caller hands it back.
//
// What it understands: the sequences of xterm (CSI and SS3 forms, with the
// ";m" modifier parameter), VT220 (CSI n ~), rxvt (CSI n ~ $ ^ @, lower-case
// arrow finals for Shift, SS3 lower-case for Ctrl), the Linux console
// (CSI [ A..E for F1-F5), tmux/screen and the kitty keyboard protocol's
// keypad codes (CSI 57399 u and after); ESC before a key as Alt; control
// bytes as Ctrl+letter; printable ASCII; UTF-8 as the code page 437 byte
// that shows the character. A sequence it does not know is consumed whole
// and dropped, whatever its length: a control sequence up to its final
// byte; the strings a terminal sends as replies (DCS, OSC, SOS, PM, APC)
// up to their terminator, ESC \ or BEL; a mouse report (CSI M and its
// three bytes); the release events of the kitty keyboard protocol; the
// bracketed paste markers (what was pasted between them arrives as typed).
// A string's introducer typed alone (ESC P is also Alt+Shift+P) is the Alt
// key when nothing follows it at once; a pause in the input ends a string
// or sequence being dropped, so keys typed after one are keys again.
//
// Choices where terminals disagree or say less than the PC keyboard:
// - Backspace: DEL (0x7F) and BS (0x08) are both Backspace (scan 0x0E,
//   character 0x08); BS is also Ctrl+H. Ctrl+Backspace (character 0x7F) is
//   known only from the extended forms that say so (CSI 27;5;127~,
//   CSI 127;5u): a terminal that sends BS for it cannot be told apart.
// - CSI 23~ to CSI 34~ are Shift+F1 to Shift+F10 (rxvt, Linux console);
//   xterm's F11 and F12 send CSI 23~ and 24~ and so read as Shift+F1/F2.
// - The grey cursor and editing keys give character 0xE0, as on the
//   enhanced keyboard; with Alt, character 0.
// - Alt wins over Ctrl, and Ctrl over Shift, when a sequence carries more
//   than one.
// - A kitty protocol repeat event is the key again, as the PC's typematic
//   repeat gives it; its Super, Hyper, Caps Lock and Num Lock modifier
//   bits are left out, and its modifier keys alone (LEFT_SHIFT...) give
//   nothing, as on the PC.
// - A line feed (keypad Enter under tmux, Ctrl+J) is Enter.
// - Two ESC bytes with nothing after them are two Escs (Esc typed twice
//   quickly); ESC ESC before a sequence is Alt with its key (rxvt).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "console/console.h"

// What the bytes after a call's continue: nothing, or a control sequence
// or string longer than the decoder looks at, whose rest is dropped too.
enum class Dropping : uint8_t { nothing, control_sequence, string };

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
    // To be passed to the next call (whether or not bytes were consumed).
    Dropping dropping;
};

// The decoder looks at no more than this many bytes of a sequence: one
// that has not ended by then is dropped from there on (the result says
// so), so the caller never needs to hold more to get an answer.
constexpr size_t longest_key_sequence = 32;

// Decodes the key at the front of bytes[0..count), which continue what
// the previous call's result said. With count > 0 and more_may_come false,
// at least one byte is always consumed; a call with no bytes and
// more_may_come false (the wait for more is over) ends a sequence being
// dropped.
KeyDecoding decode_key(const uint8_t* bytes, size_t count, bool more_may_come,
                       Dropping carried = Dropping::nothing);
