/*
 * Draws a frame with a prompt, takes a name through edit_field and writes the document text to the
 * file or device it names.
 */
#include "commands/print.h"

#include "console/console.h"
#include "console/dos_services.h"
#include "console/pc_keys.h"
#include "display/display.h"
#include "document/document_image.h"

namespace {
uint8_t print_cells[64 + 1];

// 53 spaces, CR LF, the suggestion, CR LF LF, "  ENTER: ", and the '$' that
// ends the string for the write-string service.
constexpr char PrintPrompt[] =
    "                                                     \r\n"
    "  If you want to print the file enter LPT1 or LPT2\r\n\n"
    "  ENTER: $";
static_assert(sizeof PrintPrompt == 118 + 1);
}  // namespace

PromptField print_field = {64, print_cells};

Reentry print_document(uint8_t) {
    draw_frame();
    set_cursor(2, 0);
    dos_write_string(PrintPrompt);
    Key ended = edit_field(print_field);
    if (ended.character != pc_key::char_enter) return Reentry::redraw_all;
    // The cell after the 64 editable ones stays zero, so a full field is still a terminated name.
    const char* name = reinterpret_cast<const char*>(print_field.buffer);
    int16_t handle = dos_create(name);
    // Tried only when creating fails, since opening would leave an existing file's old bytes in
    // place.
    if (handle == no_handle) handle = dos_open(name);
    if (handle == no_handle) return Reentry::redraw_all;
    dos_write(handle, document_text(), text_length());
    dos_close(handle);
    return Reentry::redraw_all;
}
