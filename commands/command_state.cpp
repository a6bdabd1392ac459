/*
 * Clears the state that outlives a single prompt: field texts, insert mode and search length.
 */
#include "commands/field_editor.h"
#include "commands/find.h"
#include "commands/go_to_line.h"
#include "commands/print.h"

void reset_command_state() {
    clear_field(line_field);
    clear_field(find_field);
    clear_field(print_field);
    insert_mode = 0;
    search_length = 0;
}
