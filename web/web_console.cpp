// The key service of the web build. The other console services are the
// screen model's (console/screen_model.cpp); the page shows the model.
//
// wait_key is the page's: it brings the page up to date with the screen
// model and gives the next key. When no key is pending it suspends the
// viewer (the module is built with asyncify, which unwinds the calls back to
// pagina_run), and the page resumes it when a key event comes.
#include "console/console.h"
#include "web/web_exports.h"

// The key as scan code << 8 | character code.
PAGINA_IMPORT("wait_key") uint32_t web_wait_key();

Key read_key() {
    uint32_t key = web_wait_key();
    return {static_cast<uint8_t>(key >> 8 & 0xFF), static_cast<uint8_t>(key & 0xFF)};
}
