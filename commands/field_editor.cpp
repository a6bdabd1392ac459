#include "commands/field_editor.h"

#include "display/display.h"

uint8_t insert_mode = 0;

namespace {
constexpr uint8_t scan_del = 0x53;
constexpr uint8_t scan_left = 0x4B;
constexpr uint8_t scan_right = 0x4D;
constexpr uint8_t scan_ins = 0x52;
constexpr uint8_t scan_home = 0x47;
constexpr uint8_t scan_end = 0x4F;
constexpr uint8_t key_backspace = 0x08;
constexpr uint8_t space = 0x20;

void place(CursorPos first, uint8_t index) {
    set_cursor(first.row, static_cast<uint8_t>(first.column + index));
}

// Repaints the whole field and puts the cursor back on the index's cell.
void repaint(const PromptField& field, CursorPos first, uint8_t index) {
    place(first, 0);
    paint_field(field);
    place(first, index);
}

// A typed character: the character code, taken as a signed byte, is above
// 0x1B, so 0x1C to 0x7F.
bool is_typed_character(uint8_t character) {
    return static_cast<int8_t>(character) > 0x1B;
}
}  // namespace

void write_status_prompt(const char* prompt) {
    for (const char* p = prompt; *p != 0; ++p) teletype(static_cast<uint8_t>(*p));
    while (get_cursor().column < last_column) teletype(space);
}

void paint_field(const PromptField& field) {
    CursorPos at = get_cursor();
    write_cells(space, field_attr, field.capacity);
    for (uint8_t i = 0; i < field.capacity; ++i) {
        place(at, i);
        if (field.buffer[i] == 0) break;
        write_cells(field.buffer[i], field_attr, 1);
    }
    set_cursor(at.row, at.column);
}

void clear_field(PromptField& field) {
    for (uint8_t i = 0; i < field.capacity; ++i) field.buffer[i] = 0;
}

void open_cell(PromptField& field, CursorPos first, uint8_t index) {
    for (int i = field.capacity - 1; i > index; --i) field.buffer[i] = field.buffer[i - 1];
    repaint(field, first, index);
}

void delete_cell(PromptField& field, CursorPos first, uint8_t index) {
    if (index < field.capacity) {
        for (int i = index; i < field.capacity - 1; ++i) field.buffer[i] = field.buffer[i + 1];
        field.buffer[field.capacity - 1] = 0;
    }
    repaint(field, first, index);
}

Key edit_field(PromptField& field) {
    CursorPos first = get_cursor();
    paint_field(field);
    uint8_t index = 0;
    uint8_t* cells = field.buffer;
    for (;;) {
        Key key = read_key();
        if (key.character == key_esc) {
            clear_field(field);
            return key;
        }
        if (key.character == key_enter) return key;
        switch (key.scan) {
            case scan_del:
                delete_cell(field, first, index);
                continue;
            case scan_left:
                if (index == 0) continue;
                // Moving left over a trailing space takes it off the text.
                if (cells[index] == 0 && cells[index - 1] == space) cells[index - 1] = 0;
                place(first, --index);
                continue;
            case scan_right:
                if (index == field.capacity) continue;
                // Moving right past the end of the text lengthens it by a space.
                if (cells[index] == 0) cells[index] = space;
                place(first, ++index);
                continue;
            case scan_ins:
                insert_mode ^= 1;
                continue;
            case scan_home:
            case scan_end:
                clear_field(field);
                repaint(field, first, index);
                continue;
            default:
                break;
        }
        if (key.character == key_backspace) {
            if (index == 0) continue;
            place(first, --index);
            delete_cell(field, first, index);
        } else if (is_typed_character(key.character)) {
            if (index == field.capacity) continue;
            if (insert_mode == 1) open_cell(field, first, index);
            cells[index] = key.character;
            write_cells(key.character, field_attr, 1);
            place(first, ++index);
        }
    }
}
