#include "terminal/frame_writer.h"

#include "console/cp437.h"

namespace {
constexpr int page_top = 1;
constexpr int page_bottom = 23;
constexpr uint8_t past_last_column = screen_columns;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey)
// to ANSI colour numbers.
constexpr uint8_t ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ---- Output buffer ---------------------------------------------------------

struct Output {
    uint8_t* bytes;
    size_t capacity;
    size_t length;
    bool overflowed;
};

void put(Output& out, uint8_t byte) {
    if (out.length < out.capacity) {
        out.bytes[out.length++] = byte;
    } else {
        out.overflowed = true;
    }
}

void put(Output& out, const char* text) {
    while (*text != 0) put(out, static_cast<uint8_t>(*text++));
}

void put_number(Output& out, int n) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 8);
    while (count > 0) put(out, static_cast<uint8_t>(digits[--count]));
}

int digit_count(int n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// ---- Cells -----------------------------------------------------------------

bool is_blank(uint8_t character) {
    return character == 0 || character == ' ';
}

uint8_t background(uint8_t attr) {
    return attr & 0x70;
}

// A blank shows only its background: its foreground and blink do not
// matter, so the frame does not send them for it.
bool looks_same(Cell shown, Cell wanted) {
    if (is_blank(wanted.character)) {
        return shown.character == ' ' && background(shown.attr) == background(wanted.attr);
    }
    return shown.character == wanted.character && shown.attr == wanted.attr;
}

uint32_t row_hash(const Cell* row) {
    uint32_t hash = 2166136261u;
    for (int column = 0; column < screen_columns; ++column) {
        Cell c = row[column];
        bool blank = is_blank(c.character);
        uint8_t look[2] = {blank ? uint8_t{' '} : c.character,
                           blank ? background(c.attr) : c.attr};
        for (uint8_t byte : look) hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

int glyph_length(uint8_t character) {
    if (is_blank(character)) return 1;
    uint8_t scratch[4];
    return utf8_encode(cp437_to_unicode(character), scratch);
}

void put_glyph(Output& out, uint8_t character) {
    if (is_blank(character)) {
        put(out, ' ');
        return;
    }
    uint8_t bytes[4];
    int length = utf8_encode(cp437_to_unicode(character), bytes);
    for (int i = 0; i < length; ++i) put(out, bytes[i]);
}

// ---- Colours ---------------------------------------------------------------

int foreground_code(uint8_t attr) {
    uint8_t colour = ansi_colour[attr & 0x07];
    return (attr & 0x08) != 0 ? 90 + colour : 30 + colour;
}

int background_code(uint8_t attr) {
    return 40 + ansi_colour[(attr >> 4) & 0x07];
}

void put_parameter(Output& out, bool& first, int value) {
    if (!first) put(out, ';');
    put_number(out, value);
    first = false;
}

// Sends only the parts of the attribute that differ from the pen.
void set_pen(Output& out, TerminalPicture& shown, uint8_t attr) {
    if (shown.pen_known && shown.pen == attr) return;
    bool first = true;
    put(out, "\x1b[");
    if (!shown.pen_known) {
        put_parameter(out, first, 0);
        if ((attr & 0x80) != 0) put_parameter(out, first, 5);
        put_parameter(out, first, foreground_code(attr));
        put_parameter(out, first, background_code(attr));
    } else {
        uint8_t changed = static_cast<uint8_t>(shown.pen ^ attr);
        if ((changed & 0x80) != 0) put_parameter(out, first, (attr & 0x80) != 0 ? 5 : 25);
        if ((changed & 0x0F) != 0) put_parameter(out, first, foreground_code(attr));
        if ((changed & 0x70) != 0) put_parameter(out, first, background_code(attr));
    }
    put(out, 'm');
    shown.pen = attr;
    shown.pen_known = true;
}

// The pen a cell needs: a blank needs only its background.
uint8_t pen_for(const TerminalPicture& shown, Cell wanted) {
    if (is_blank(wanted.character) && shown.pen_known) {
        return static_cast<uint8_t>((shown.pen & 0x8F) | background(wanted.attr));
    }
    return wanted.attr;
}

// ---- Cursor ----------------------------------------------------------------

void note_cursor(TerminalPicture& shown, int row, int column) {
    shown.cursor_row = static_cast<uint8_t>(row);
    shown.cursor_column = static_cast<uint8_t>(column);
    shown.cursor_known = true;
}

int absolute_move_cost(int row, int column) {
    if (row == 0 && column == 0) return 3;                        // ESC [ H
    if (column == 0) return 3 + digit_count(row + 1);             // ESC [ r H
    return 4 + digit_count(row + 1) + digit_count(column + 1);  // ESC [ r ; c H
}

void put_absolute_move(Output& out, int row, int column) {
    put(out, "\x1b[");
    if (row != 0 || column != 0) put_number(out, row + 1);
    if (column != 0) {
        put(out, ';');
        put_number(out, column + 1);
    }
    put(out, 'H');
}

// Rows below the cursor that line feeds reach more cheaply than a move.
constexpr int max_line_feeds = 3;

enum class Move { none, carriage_return, next_line_start, line_feed, forward, column, absolute };

// The shortest way from where the terminal's cursor is to (row, column).
Move cheapest_move(const TerminalPicture& shown, int row, int column, int& cost) {
    cost = absolute_move_cost(row, column);
    if (!shown.cursor_known) return Move::absolute;
    int at_row = shown.cursor_row;
    int at_column = shown.cursor_column;
    bool inside = at_column < past_last_column;
    if (at_row == row && at_column == column) {
        cost = 0;
        return Move::none;
    }
    Move best = Move::absolute;
    auto consider = [&](Move move, int move_cost) {
        if (move_cost < cost) {
            cost = move_cost;
            best = move;
        }
    };
    if (at_row == row) {
        if (column == 0) consider(Move::carriage_return, 1);
        if (inside && column > at_column) {
            int n = column - at_column;
            consider(Move::forward, n == 1 ? 3 : 3 + digit_count(n));
        }
        consider(Move::column, 3 + digit_count(column + 1));
    } else if (row > at_row && row - at_row <= max_line_feeds) {
        int rows_down = row - at_row;
        if (column == 0) consider(Move::next_line_start, 1 + rows_down);
        if (inside && column == at_column) consider(Move::line_feed, rows_down);
    }
    return best;
}

void put_move(Output& out, Move move, const TerminalPicture& shown, int row, int column) {
    switch (move) {
        case Move::none: break;
        case Move::carriage_return: put(out, '\r'); break;
        case Move::next_line_start:
            put(out, '\r');
            for (int i = shown.cursor_row; i < row; ++i) put(out, '\n');
            break;
        case Move::line_feed:
            for (int i = shown.cursor_row; i < row; ++i) put(out, '\n');
            break;
        case Move::forward:
            put(out, "\x1b[");
            if (column - shown.cursor_column > 1) put_number(out, column - shown.cursor_column);
            put(out, 'C');
            break;
        case Move::column:
            put(out, "\x1b[");
            put_number(out, column + 1);
            put(out, 'G');
            break;
        case Move::absolute: put_absolute_move(out, row, column); break;
    }
}

// Bytes needed to write the known cells [from, to) of a row again with
// the current pen, or -1 when one of them needs another pen.
int rewrite_cost(const TerminalPicture& shown, int row, int from, int to) {
    if (!shown.pen_known) return -1;
    int cost = 0;
    for (int c = from; c < to; ++c) {
        Cell cell = shown.cells[row][c];
        bool fits = is_blank(cell.character) ? background(cell.attr) == background(shown.pen)
                                             : cell.attr == shown.pen;
        if (!fits) return -1;
        cost += glyph_length(cell.character);
    }
    return cost;
}

void rewrite_cells(Output& out, TerminalPicture& shown, int row, int from, int to) {
    for (int c = from; c < to; ++c) {
        Cell& cell = shown.cells[row][c];
        put_glyph(out, cell.character);
        if (is_blank(cell.character)) cell.attr = pen_for(shown, cell);
    }
    note_cursor(shown, row, to);
}

int forward_cost(int n) {
    return n == 1 ? 3 : 3 + digit_count(n);
}

void advance_cursor(TerminalPicture& shown) {
    if (shown.cursor_column < past_last_column) ++shown.cursor_column;
}

// Moves the cursor to (row, column): by a cursor sequence, by writing the
// few known cells before it again, or to a row just below by CR and line
// feeds and then one of those, whichever is shortest.
void move_to(Output& out, TerminalPicture& shown, int row, int column) {
    int cost;
    Move move = cheapest_move(shown, row, column, cost);
    if (move == Move::none) return;
    if (shown.cursor_known && shown.cursor_row == row && shown.cursor_column < column) {
        int rewrite = rewrite_cost(shown, row, shown.cursor_column, column);
        if (rewrite >= 0 && rewrite <= cost) {
            rewrite_cells(out, shown, row, shown.cursor_column, column);
            return;
        }
    }
    int rows_down = row - shown.cursor_row;
    if (shown.cursor_known && rows_down >= 1 && rows_down <= max_line_feeds && column > 0) {
        int rewrite = shown.cells_known ? rewrite_cost(shown, row, 0, column) : -1;
        int forward = forward_cost(column);
        bool by_rewrite = rewrite >= 0 && rewrite <= forward;
        if (1 + rows_down + (by_rewrite ? rewrite : forward) < cost) {
            put(out, '\r');
            for (int i = 0; i < rows_down; ++i) put(out, '\n');
            if (by_rewrite) {
                rewrite_cells(out, shown, row, 0, column);
            } else {
                put(out, "\x1b[");
                if (column > 1) put_number(out, column);
                put(out, 'C');
                note_cursor(shown, row, column);
            }
            return;
        }
    }
    put_move(out, move, shown, row, column);
    note_cursor(shown, row, column);
}

// ---- Scrolling -------------------------------------------------------------

// The scroll log holds exactly one scroll of the page area by one row.
bool logged_page_scroll(const ScreenModel& model, bool& up) {
    if (model.scroll_overflowed || model.scroll_count != 1) return false;
    const ScrollRecord& r = model.scroll_log[0];
    if (r.top != page_top || r.bottom != page_bottom || r.left != 0 ||
        r.right != screen_columns - 1 || r.count != 1) {
        return false;
    }
    up = r.up;
    return true;
}

// The rows of the page area match the terminal's better when moved by one
// row than where they stand.
bool hashes_agree_with_scroll(const TerminalPicture& shown, const ScreenModel& model, bool up) {
    uint32_t model_hash[screen_rows];
    uint32_t shown_hash[screen_rows];
    for (int row = page_top; row <= page_bottom; ++row) {
        model_hash[row] = row_hash(model.cells[row]);
        shown_hash[row] = row_hash(shown.cells[row]);
    }
    int moved = 0;
    int in_place = 0;
    for (int row = page_top; row <= page_bottom; ++row) {
        if (model_hash[row] == shown_hash[row]) ++in_place;
        int from = up ? row + 1 : row - 1;
        if (from >= page_top && from <= page_bottom && model_hash[row] == shown_hash[from]) ++moved;
    }
    return moved > in_place;
}

// Scrolls the page area on the terminal inside a scroll region over rows
// 1-23; the row that comes free takes the background of the model's new
// row, where its blank end most likely lies.
void scroll_page(Output& out, TerminalPicture& shown, const ScreenModel& model, bool up) {
    int new_row = up ? page_bottom : page_top;
    Cell fill{' ', model.cells[new_row][screen_columns - 1].attr};
    set_pen(out, shown, pen_for(shown, fill));
    put(out, "\x1b[2;24r");
    put_absolute_move(out, new_row, 0);
    put(out, up ? "\x1b" "D" : "\x1b" "M");
    put(out, "\x1b[r");  // margins back to the whole screen; the cursor goes home
    note_cursor(shown, 0, 0);
    if (up) {
        for (int row = page_top; row < page_bottom; ++row) {
            for (int c = 0; c < screen_columns; ++c) shown.cells[row][c] = shown.cells[row + 1][c];
        }
    } else {
        for (int row = page_bottom; row > page_top; --row) {
            for (int c = 0; c < screen_columns; ++c) shown.cells[row][c] = shown.cells[row - 1][c];
        }
    }
    for (Cell& cell : shown.cells[new_row]) cell = {' ', shown.pen};
    if (shown.terminal_columns > screen_columns) {
        // Beyond the 80 columns the freed row goes back to the terminal's
        // own background.
        put_absolute_move(out, new_row, screen_columns);
        put(out, "\x1b[0m\x1b[K");
        shown.pen_known = false;
        note_cursor(shown, new_row, past_last_column);
    }
}

// ---- Cells -----------------------------------------------------------------

// Blank cells from column on with the background of the first.
int blank_run(const ScreenModel& model, int row, int column) {
    uint8_t bg = background(model.cells[row][column].attr);
    int end = column;
    while (end < screen_columns && is_blank(model.cells[row][end].character) &&
           background(model.cells[row][end].attr) == bg) {
        ++end;
    }
    return end - column;
}

// Clears a run of blanks with one erase sequence when that is shorter than
// writing spaces (the terminal fills erased cells with the current
// background). Gives false when spaces are shorter.
bool erase_blanks(Output& out, TerminalPicture& shown, const ScreenModel& model, int row,
                  int column, int run) {
    bool to_end = column + run == screen_columns;
    bool whole_line_is_ours = shown.terminal_columns == screen_columns;
    int erase_cost = to_end && whole_line_is_ours ? 3 : 3 + digit_count(run);
    // In the middle of a row the cursor must be moved past the run after.
    int worth = to_end ? erase_cost : erase_cost + 4;
    if (run <= worth) return false;
    move_to(out, shown, row, column);
    set_pen(out, shown, pen_for(shown, model.cells[row][column]));
    if (to_end && whole_line_is_ours) {
        put(out, "\x1b[K");
    } else {
        put(out, "\x1b[");
        put_number(out, run);
        put(out, 'X');
    }
    for (int c = column; c < column + run; ++c) shown.cells[row][c] = {' ', shown.pen};
    return true;
}

void write_cell(Output& out, TerminalPicture& shown, Cell wanted, int row, int column) {
    move_to(out, shown, row, column);
    set_pen(out, shown, pen_for(shown, wanted));
    put_glyph(out, wanted.character);
    shown.cells[row][column] = {is_blank(wanted.character) ? uint8_t{' '} : wanted.character,
                                shown.pen};
    advance_cursor(shown);
}

void update_row(Output& out, TerminalPicture& shown, const ScreenModel& model, int row) {
    int column = 0;
    while (column < screen_columns) {
        Cell wanted = model.cells[row][column];
        if (shown.cells_known && looks_same(shown.cells[row][column], wanted)) {
            ++column;
            continue;
        }
        if (is_blank(wanted.character)) {
            int run = blank_run(model, row, column);
            if (erase_blanks(out, shown, model, row, column, run)) {
                column += run;
                continue;
            }
        }
        write_cell(out, shown, wanted, row, column);
        ++column;
    }
}

// The attribute most of the blank cells of rows [top, bottom] have: the
// colour to erase in.
uint8_t common_blank_attr(const ScreenModel& model, int top, int bottom) {
    uint16_t counts[256] = {};
    uint8_t best = model.cells[top][0].attr;
    for (int row = top; row <= bottom; ++row) {
        for (const Cell& cell : model.cells[row]) {
            if (is_blank(cell.character)) ++counts[cell.attr];
        }
    }
    for (int attr = 0; attr < 256; ++attr) {
        if (counts[attr] > counts[best]) best = static_cast<uint8_t>(attr);
    }
    return best;
}

// The erase needs only the background; the foreground and blink are
// those of the first text in that background, which is written next.
uint8_t erase_pen(const ScreenModel& model, uint8_t blank_attr) {
    for (int row = 0; row < screen_rows; ++row) {
        for (const Cell& cell : model.cells[row]) {
            if (!is_blank(cell.character) && background(cell.attr) == background(blank_attr)) {
                return cell.attr;
            }
        }
    }
    return blank_attr;
}

void take_blank_rows(TerminalPicture& shown, int top, int bottom) {
    for (int row = top; row <= bottom; ++row) {
        for (Cell& cell : shown.cells[row]) cell = {' ', shown.pen};
    }
}

bool terminal_is_the_screen(const TerminalPicture& shown) {
    return shown.terminal_columns == screen_columns && shown.terminal_rows == screen_rows;
}

// A whole repaint starts from a known state: no scroll region, the cursor
// home. A terminal of exactly 80x25 is erased in the screen's most common
// blank colour, so only the other cells need sending; a larger one is
// erased in its own colours (nothing stays beside or below the 80x25
// cells) and every cell of the screen is sent.
void start_repaint(Output& out, TerminalPicture& shown, const ScreenModel& model) {
    put(out, "\x1b[r");
    shown.pen_known = false;
    note_cursor(shown, 0, 0);
    if (terminal_is_the_screen(shown)) {
        set_pen(out, shown, erase_pen(model, common_blank_attr(model, 0, screen_rows - 1)));
        put(out, "\x1b[2J");
        take_blank_rows(shown, 0, screen_rows - 1);
        shown.cells_known = true;
    } else {
        put(out, "\x1b[0m\x1b[2J");
    }
}

// Blanks the page area in one go: its 23 rows deleted inside a scroll
// region over them (the terminal fills them with the current background).
// Only where the terminal is 80 columns wide, so nothing beside the screen
// takes that colour.
void clear_page_area(Output& out, TerminalPicture& shown, const ScreenModel& model) {
    set_pen(out, shown, common_blank_attr(model, page_top, page_bottom));
    put(out, "\x1b[2;24r\x1b[2H\x1b[23M\x1b[r");
    note_cursor(shown, 0, 0);
    take_blank_rows(shown, page_top, page_bottom);
}

enum class Start { repaint, changes, cleared_page };

size_t compose_frame(TerminalPicture& shown, const ScreenModel& model, Start start,
                     uint8_t* bytes, size_t capacity) {
    Output out{bytes, capacity, 0, false};
    switch (start) {
        case Start::repaint:
            start_repaint(out, shown, model);
            break;
        case Start::cleared_page:
            clear_page_area(out, shown, model);
            break;
        case Start::changes: {
            bool up = false;
            if (logged_page_scroll(model, up) && hashes_agree_with_scroll(shown, model, up)) {
                scroll_page(out, shown, model, up);
            }
            break;
        }
    }
    for (int row = 0; row < screen_rows; ++row) update_row(out, shown, model, row);
    shown.cells_known = true;
    int cursor_row = model.cursor_row < screen_rows ? model.cursor_row : screen_rows - 1;
    int cursor_column =
        model.cursor_column < screen_columns ? model.cursor_column : screen_columns - 1;
    move_to(out, shown, cursor_row, cursor_column);
    if (out.overflowed) {
        // Cannot happen with frame_buffer_size; if it did, what was cut
        // off is painted again by a whole repaint next time.
        forget_terminal(shown, shown.terminal_rows, shown.terminal_columns);
    }
    return out.length;
}

// The frame the other way, for comparison.
uint8_t other_frame[frame_buffer_size];

// Whether the page area was blanked since the last frame (a full redraw,
// or print's prompt); only then can clearing it first be the shorter way.
bool page_area_blanked(const ScreenModel& model) {
    if (model.scroll_overflowed) return true;
    for (uint8_t i = 0; i < model.scroll_count; ++i) {
        const ScrollRecord& r = model.scroll_log[i];
        if (r.top <= 1 && r.bottom >= 23 && r.count > r.bottom - r.top) return true;
    }
    return false;
}
}  // namespace

void forget_terminal(TerminalPicture& shown, uint16_t rows, uint16_t columns) {
    shown.cells_known = false;
    shown.cursor_known = false;
    shown.pen_known = false;
    shown.terminal_rows = rows;
    shown.terminal_columns = columns;
}

// After most changes sending the changed cells is shortest; after a full
// redraw clearing the page area first may be. Then both are made and the
// shorter is kept.
size_t write_frame(TerminalPicture& shown, ScreenModel& model, uint8_t* bytes, size_t capacity) {
    size_t length;
    if (!shown.cells_known) {
        length = compose_frame(shown, model, Start::repaint, bytes, capacity);
    } else {
        TerminalPicture cleared = shown;
        length = compose_frame(shown, model, Start::changes, bytes, capacity);
        if (length > 0 && shown.terminal_columns == screen_columns && page_area_blanked(model)) {
            size_t other = compose_frame(cleared, model, Start::cleared_page, other_frame,
                                         capacity < sizeof other_frame ? capacity : sizeof other_frame);
            if (other < length && cleared.cells_known) {
                for (size_t i = 0; i < other; ++i) bytes[i] = other_frame[i];
                length = other;
                shown = cleared;
            }
        }
    }
    model.scroll_count = 0;
    model.scroll_overflowed = false;
    return length;
}

size_t attribute_sequence(uint8_t attr, uint8_t* bytes) {
    TerminalPicture scratch{};
    Output out{bytes, 16, 0, false};
    set_pen(out, scratch, attr);
    return out.length;
}
