// The program entry of the DOS viewer and its banner. The startup code
// calls pagina_main once the segment is set up and ends the program with
// INT 20h when it returns.
#include "console/platform.h"
#include "document/image_layout.h"
#include "viewer/viewer_core.h"

// Where the linker script puts the document image: just past the stub,
// and never below the base the shipped images are written with.
extern "C" const uint8_t image_location[];

// The last 80 bytes of the stub; the image builder fills them.
__attribute__((section(".banner"), used)) uint8_t dos_banner[banner_length];

const uint8_t* banner() {
    return dos_banner;
}

extern "C" void pagina_main() {
    bind_document(image_location);
    run_viewer();
}
