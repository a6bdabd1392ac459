#include "commands/field_editor.h"

#include "console/pc_keys.h"
#include "display/display.h"

uint8_t insert_mode = 0;

using namespace pc_key;

namespace {
constexpr uint8_t space = char_space;

// The field being edited: its cells, how many there are, where the first
// is on the screen, and the index of the cell the cursor is on.
uint8_t* cells;
uint8_t capacity;
CursorPos first;
uint8_t index;

void place(uint8_t cell) {
    set_cursor(first.row, static_cast<uint8_t>(first.column + cell));
}

// Shows the whole field and puts the cursor back on the index's cell.
void repaint() {
    place(0);
    write_cells(space, field_attr, capacity);
    for (uint8_t i = 0; i < capacity; ++i) {
        place(i);
        if (cells[i] == 0) break;
        write_cells(cells[i], field_attr, 1);
    }
    place(index);
}

// Moves the cells from the index's on one cell right; the last one drops off.
void open_cell() {
    for (uint8_t i = static_cast<uint8_t>(capacity - 1); i > index; --i) cells[i] = cells[i - 1];
    repaint();
}

// Moves the cells after the index's one cell left; the last one empties.
void delete_cell() {
    if (index < capacity) {
        for (uint8_t i = index; i < capacity - 1; ++i) cells[i] = cells[i + 1];
        cells[capacity - 1] = 0;
    }
    repaint();
}

// A typed character: the character code, taken as a signed byte, is above
// Esc's, so 1Ch to 7Fh.
bool is_typed_character(uint8_t character) {
    return static_cast<int8_t>(character) > static_cast<int8_t>(char_esc);
}
}  // namespace

void write_status_prompt(const char* prompt) {
    for (const char* p = prompt; *p != 0; ++p) teletype(static_cast<uint8_t>(*p));
    while (get_cursor().column < last_column) teletype(space);
}

bool is_editing_key(Key key) {
    switch (key.scan) {
        case scan_del:
        case scan_left:
        case scan_right:
        case scan_ins:
        case scan_home:
        case scan_end:
            return true;
        default:
            break;
    }
    return key.character == char_esc || key.character == char_enter || key.character == char_backspace ||
           is_typed_character(key.character);
}

void clear_field(PromptField& field) {
    for (uint8_t i = 0; i < field.capacity; ++i) field.buffer[i] = 0;
}

// The cursor is on the index's cell at every key wait.
Key edit_field(PromptField& field) {
    cells = field.buffer;
    capacity = field.capacity;
    first = get_cursor();
    index = 0;
    repaint();
    for (;;) {
        place(index);
        Key key = read_key();
        if (key.character == char_esc) {
            clear_field(field);
            return key;
        }
        if (key.character == char_enter) return key;
        switch (key.scan) {
            case scan_del:
                delete_cell();
                continue;
            case scan_left:
                if (index == 0) continue;
                // Moving left over a trailing space takes it off the text.
                if (cells[index] == 0 && cells[index - 1] == space) cells[index - 1] = 0;
                --index;
                continue;
            case scan_right:
                if (index == capacity) continue;
                // Moving right past the end of the text lengthens it by a space.
                if (cells[index] == 0) cells[index] = space;
                ++index;
                continue;
            case scan_ins:
                insert_mode ^= 1;
                continue;
            case scan_home:
            case scan_end:
                clear_field(field);
                repaint();
                continue;
            default:
                break;
        }
        if (key.character == char_backspace) {
            if (index == 0) continue;
            --index;
            delete_cell();
        } else if (is_typed_character(key.character)) {
            if (index == capacity) continue;
            if (insert_mode == 1) open_cell();
            cells[index] = key.character;
            write_cells(key.character, field_attr, 1);
            ++index;
        }
    }
}
