// The terminal viewer: shows the document of its image slot on the
// controlling terminal. It takes no arguments and reads no file; a builder
// that shows it as a live preview links to it (terminal/preview_link.h).
#include <stdio.h>
#include <string.h>

#include "console/platform.h"
#include "document/image_slot.h"
#include "document/image_slot_storage.h"
#include "posix/posix_dos_services.h"
#include "terminal/preview_link.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_session.h"
#include "viewer/viewer_core.h"

namespace {
const char* program_name(const char* argv0) {
    if (argv0 == nullptr || argv0[0] == 0) return "pagina";
    const char* slash = strrchr(argv0, '/');
    return slash != nullptr ? slash + 1 : argv0;
}
}  // namespace

const uint8_t* banner() {
    return image_slot() + slot_banner_position;
}

int main(int, char** argv) {
    const char* name = program_name(argv[0]);
    if (image_slot_is_empty()) {
        fprintf(stderr, "%s: no document image in this viewer\n", name);
        return 1;
    }
    if (!open_terminal(name)) return 1;
    open_preview_link();
    start_terminal_screen();
    bind_document(image_slot() + slot_image_position);
    run_viewer();
    // The screen as quitting left it, the status row cleared; the
    // terminal's cursor at that row's start.
    finish_terminal_screen();
    close_terminal();
    // Spoolers still running have all of their text and finish alone.
    reap_spoolers();
    return 0;
}
