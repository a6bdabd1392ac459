// The seven console services on the PC BIOS: INT 10h for the text screen
// (page 0) and INT 16h for the keyboard. Compiled as real-mode code: every
// register the BIOS reads is a 16-bit half, loaded whole by the caller.
#include "console/console.h"

// Each service but the two scrolls stays one routine that the core calls:
// copied into every caller by the whole-program optimiser, the register
// set-up costs more bytes than the calls.
#define PAGINA_SERVICE __attribute__((noinline))

namespace {
// Window corners as the scroll functions take them: CH/CL the top row and
// left column, DH/DL the bottom row and right column.
uint16_t corner(uint8_t row, uint8_t column) {
    return static_cast<uint16_t>(row << 8 | column);
}

// INT 10h function 06h or 07h: AH the function, AL lines, BH the fill
// attribute, CX the top left corner (the high half of corners) and DX the
// bottom right one. Some BIOSes lose BP in these two functions, so it is not
// trusted to survive. One routine for both, called with its three arguments
// in registers: the two services that pass it on have six arguments, half of
// them on the stack, and are copied into their callers instead.
PAGINA_SERVICE void scroll_window(uint16_t function_count, uint8_t attr, uint32_t corners) {
    uint16_t ax = function_count;
    uint16_t bx = static_cast<uint16_t>(attr << 8);
    asm volatile("int $0x10"
                 : "+a"(ax), "+b"(bx)
                 : "c"(static_cast<uint16_t>(corners >> 16)), "d"(static_cast<uint16_t>(corners))
                 : "ebp", "cc", "memory");
}

uint32_t corners(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    return static_cast<uint32_t>(corner(top, left)) << 16 | corner(bottom, right);
}
}  // namespace

// The row arrives in AL and the column in DL, where the BIOS wants them
// but for the row, which moves to DH: two byte moves where the 16-bit
// corner would be worked out with 32-bit shifts and ors.
PAGINA_SERVICE void set_cursor(uint8_t row, uint8_t column) {
    asm volatile("movb %%al, %%dh\n\tmovb $0x02, %%ah\n\tint $0x10"
                 : "+a"(row), "+d"(column)
                 : "b"(uint16_t{0})
                 : "cc");
}

PAGINA_SERVICE CursorPos get_cursor() {
    uint16_t ax = 0x0300;
    uint16_t cx;
    uint16_t dx;
    asm volatile("int $0x10" : "+a"(ax), "=c"(cx), "=d"(dx) : "b"(uint16_t{0}) : "cc");
    return {static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
}

void scroll_window_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                      uint8_t attr) {
    scroll_window(static_cast<uint16_t>(0x0600 | count), attr, corners(top, left, bottom, right));
}

void scroll_window_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t count,
                        uint8_t attr) {
    scroll_window(static_cast<uint16_t>(0x0700 | count), attr, corners(top, left, bottom, right));
}

PAGINA_SERVICE void write_cells(uint8_t character, uint8_t attr, uint16_t count) {
    uint16_t ax = static_cast<uint16_t>(0x0900 | character);
    asm volatile("int $0x10" : "+a"(ax) : "b"(uint16_t{attr}), "c"(count) : "cc", "memory");
}

PAGINA_SERVICE void teletype(uint8_t character) {
    uint16_t ax = static_cast<uint16_t>(0x0E00 | character);
    asm volatile("int $0x10" : "+a"(ax) : "b"(uint16_t{0}) : "cc", "memory");
}

PAGINA_SERVICE Key read_key() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
    return {static_cast<uint8_t>(ax >> 8), static_cast<uint8_t>(ax)};
}
