// The five DOS services that printing uses, through INT 21h. Names and
// strings are addressed as DS:DX; in the one segment of the program every
// address fits the 16-bit offset.
#include "console/dos_services.h"

namespace {
uint16_t offset_of(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Functions 3Ch and 3Dh: AX the handle, or the carry flag set on failure.
int16_t open_by_name(uint16_t ax, const char* name) {
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "c"(uint16_t{0}), "d"(offset_of(name))
                 : "memory");
    return failed ? no_handle : static_cast<int16_t>(ax);
}
}  // namespace

void dos_write_string(const char* text) {
    uint16_t ax = 0x0900;
    asm volatile("int $0x21" : "+a"(ax) : "d"(offset_of(text)) : "cc", "memory");
}

int16_t dos_create(const char* name) {
    return open_by_name(0x3C00, name);
}

int16_t dos_open(const char* name) {
    return open_by_name(0x3D02, name);
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    uint16_t ax = 0x4000;
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "b"(handle), "c"(count), "d"(offset_of(bytes))
                 : "cc", "memory");
}

void dos_close(int16_t handle) {
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "cc", "memory");
}
