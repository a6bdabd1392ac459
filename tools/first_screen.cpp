// The services the core runs on in the builder: the screen model's video
// services (linked beside this file), a keyboard that takes the screen the
// first time a key is asked for and then answers Esc, and no files.
#include "tools/first_screen.h"

#include <cstring>

#include "console/pc_keys.h"
#include "console/platform.h"
#include "document/document_image.h"
#include "document/image_format.h"
#include "viewer/main_loop.h"

namespace {
const uint8_t* shown_banner = nullptr;
FirstScreen* taken = nullptr;
}  // namespace

const uint8_t* banner() {
    return shown_banner;
}

Key read_key() {
    if (taken) std::memcpy(taken->cells, screen.cells, sizeof taken->cells);
    taken = nullptr;
    return Key{pc_key::scan_esc, pc_key::char_esc};
}

void dos_write_string(const char*) {}
int16_t dos_create(const char*) {
    return no_handle;
}
int16_t dos_open(const char*) {
    return no_handle;
}
void dos_write(int16_t, const uint8_t*, uint16_t) {}
void dos_close(int16_t) {}

FirstScreen first_screen(const std::vector<uint8_t>& banner_bytes, const std::vector<uint8_t>& image) {
    FirstScreen out{};
    std::vector<uint8_t> padded = banner_bytes;
    padded.resize(banner_length, ' ');
    shown_banner = padded.data();
    taken = &out;
    reset_screen();
    bind_document(image.data());
    reset_viewer_state();
    run_viewer();
    shown_banner = nullptr;
    taken = nullptr;
    return out;
}
