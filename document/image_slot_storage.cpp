// The slot lives in the program's initialised data, so all its bytes are
// in the file for the builder to fill. Nothing here may let the compiler
// treat its contents as known: it is a mutable object that the program
// never writes, reached through a pointer the optimiser cannot see through.
#include "document/image_slot_storage.h"

#include "document/image_slot.h"

#include <stddef.h>

struct ImageSlot {
    char marker[slot_marker_length];
    uint8_t capacity[4];
    uint8_t banner[banner_length];
    uint8_t image[slot_image_capacity];
};
static_assert(sizeof(ImageSlot) == slot_size);
static_assert(slot_capacity_position == offsetof(ImageSlot, capacity));
static_assert(slot_banner_position == offsetof(ImageSlot, banner));
static_assert(slot_image_position == offsetof(ImageSlot, image));
static_assert(slot_image_capacity == 0x10000);  // the capacity bytes below

// The marker is spelled out byte by byte so that it stands only here in
// the program file.
__attribute__((used)) ImageSlot pagina_image_slot = {
    {'P', 'A', 'G', 'I', 'N', 'A', ':', 'I', 'M', 'A', 'G', 'E', 'S', 'L', 'O', 'T'},
    {0x00, 0x00, 0x01, 0x00},
    {},
    {},
};

const uint8_t* image_slot() {
    const uint8_t* slot = reinterpret_cast<const uint8_t*>(&pagina_image_slot);
    asm volatile("" : "+r"(slot));  // the contents are whatever the file holds
    return slot;
}

bool image_slot_is_empty() {
    const uint8_t* slot = image_slot();
    for (uint32_t i = slot_banner_position; i < slot_size; ++i) {
        if (slot[i] != 0) return false;
    }
    return true;
}
