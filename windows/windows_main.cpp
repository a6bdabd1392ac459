// The Windows viewer: a console program that shows the document of its
// image slot in the console window. It takes no arguments and reads no
// file. There is no C runtime: the program starts here, and the core needs
// nothing beyond kernel32.
#include <windows.h>

#include "console/platform.h"
#include "console/screen_model.h"
#include "document/image_slot.h"
#include "document/image_slot_storage.h"
#include "viewer/viewer_core.h"
#include "windows/windows_console.h"

const uint8_t* banner() {
    return image_slot() + slot_banner_position;
}

extern "C" void pagina_windows_start() {
    if (image_slot_is_empty()) {
        write_error("no document image in this viewer\r\n");
        ExitProcess(1);
    }
    if (!open_windows_console()) ExitProcess(1);
    // The screen starts as the PC's: blank in grey on black.
    reset_screen();
    bind_document(image_slot() + slot_image_position);
    run_viewer();
    // The screen as quitting left it: status row cleared, cursor on row 23.
    update_windows_console();
    close_windows_console();
    ExitProcess(0);
}
