/*
 * Draws the viewer's screen through the console services, from the shared view state and the
 * document's line table. A page goes line by line through the sideways skip and then the markup
 * reader, which puts out one cell at a time. Colour codes change view.text_attr, and that value
 * outlives the row: later rows, clears and scrolls use it, so the order of drawing matters.
 * Clearing and scrolling draw no document text; the caller has to draw it afterwards.
 */
#include "display/display.h"

#include "console/platform.h"
#include "document/document_image.h"
#include "document/image_format.h"
#include "document/markup.h"
#include "state/view_state.h"

namespace {
// Columns of the two number slots in the status line.
constexpr int row_slot = 67;
constexpr int row_digits = 4;
constexpr int col_slot = 76;
constexpr int col_digits = 3;

// The banner is drawn whole on its row.
static_assert(banner_length == screen_columns, "the banner is one screen row");

// The digit slots are cells 67 to 70 and 76 to 78 and are overwritten in place, so a change to the
// wording must keep them in step with row_slot and col_slot.
uint8_t status_line[screen_columns] = {
    'E', 's', 'c', '=', 'Q', 'u', 'i', 't', ',', 'T', '=', 'P', 'r', 'i', 'n', 't',
    ',', 'F', '=', 'F', 'i', 'n', 'd', ',', 'C', '=', 'C', 'o', 'n', 't', ',', 'K',
    'e', 'y', 's', '=', 0x18, ',', 0x19, ',', 0x1A, ',', 0x1B, ',', 'P', 'g', 'U', 'p',
    ',', 'P', 'g', 'D', 'n', ',', 'H', 'o', 'm', 'e', ',', 'E', 'n', 'd', ',', 'R',
    'o', 'w', '=', '0', '0', '0', '0', ',', 'C', 'o', 'l', '=', '0', '0', '0', ' ',
};

// Writes value's last digits decimal digits, the last at the cell before end.
void put_digits(int end, int digits, uint16_t value) {
    // Filling from the right writes leading zeros over old digits and drops higher ones: in four
    // digits 7 gives 0007 and 12345 gives 2345.
    for (uint8_t* cell = status_line + end; digits != 0; --digits) {
        *--cell = static_cast<uint8_t>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    }
}

void draw_row_cells(uint8_t row, const uint8_t* bytes, uint8_t attr) {
    for (uint8_t column = 0; column <= last_column; ++column) {
        set_cursor(row, column);
        write_cells(bytes[column], attr, 1);
    }
}
}  // namespace

void draw_line(uint16_t draw_row, const uint8_t* from) {
    const uint8_t* p = from;
    for (uint8_t column = 0; column <= last_column; ++column) {
        set_cursor(static_cast<uint8_t>(draw_row), column);
        MarkupStep step;
        // Markup that shows no cell is consumed here without using up a column. A line end leaves
        // the rest of the row as it was, so the row must already be blank.
        for (;;) {
            step = read_markup(p);
            if (step.kind == MarkupStep::line_end) return;
            p += markup_length(step.kind);
            if (shows_a_cell(step.kind)) break;
            if (step.kind == MarkupStep::colour_code) view.text_attr = step.value;
        }
        write_cells(step.value, view.text_attr, 1);
    }
}

void draw_document_line(uint16_t draw_row, uint16_t line) {
    const uint8_t* p = line_start(line);
    for (int16_t skipped = 0; skipped < view.column_offset; ++skipped, ++p) {
        // Without this stop a short line would run on into the text of the next one.
        if (*p == carriage_return || *p == line_feed) return;
    }
    draw_line(draw_row, p);
}

void draw_page() {
    uint16_t line = static_cast<uint16_t>(view.top_line);
    for (uint16_t draw_row = first_page_row; draw_row <= last_page_row; ++draw_row, ++line) {
        if (line + 1 >= entry_count()) return;
        draw_document_line(draw_row, line);
    }
}

void draw_frame() {
    // A count of 0 blanks the whole window instead of moving it.
    scroll_window_down(first_page_row, 0, last_page_row, last_column, 0, view.text_attr);
    draw_row_cells(banner_row, banner(), banner_attr);
}

void draw_status() {
    // The view counts from 0 and the status line from 1, so top_line 0 shows as 0001.
    put_digits(row_slot + row_digits, row_digits, static_cast<uint16_t>(view.top_line + 1));
    put_digits(col_slot + col_digits, col_digits, static_cast<uint16_t>(view.column_offset + 1));
    draw_row_cells(status_row, status_line, status_attr);
}

void scroll_page_up() {
    // The freed row is last_page_row, left blank for the caller to fill.
    scroll_window_up(first_page_row, 0, last_page_row, last_column, 1, view.text_attr);
}

void scroll_page_down() {
    // Here the freed row is first_page_row.
    scroll_window_down(first_page_row, 0, last_page_row, last_column, 1, view.text_attr);
}
