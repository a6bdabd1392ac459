#include "terminal/frame_writer.h"

using namespace sequences;

namespace {
constexpr uint8_t past_last_column = screen_columns;

// ---- Cells -----------------------------------------------------------------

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

bool terminal_is_the_screen(const TerminalPicture& shown) {
    return shown.terminal_columns == screen_columns && shown.terminal_rows == screen_rows;
}

// ---- Colours ---------------------------------------------------------------

void set_pen(Output& out, TerminalPicture& shown, uint8_t attr) {
    if (shown.pen_known && shown.pen == attr) return;
    put_colours(out, shown.colours, shown.pen_known, shown.pen, attr);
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

// Line feeds and the up and down moves stop at (or, line feeds, scroll)
// the margins of the scroll region when they start inside it, and
// terminals differ in where they stop; such a move is made only where it
// crosses no margin from inside.
bool vertical_move_lands(const TerminalPicture& shown, int from, int to) {
    if (!shown.region_known) return false;
    if (to > from) return !(from <= shown.region_bottom && to > shown.region_bottom);
    return !(from >= shown.region_top && to < shown.region_top);
}

// The known cells [from, to) of a row can be written again with the
// current pen, which moves the cursor over them.
bool rewrite_fits(const TerminalPicture& shown, int row, int from, int to) {
    if (!shown.pen_known || !shown.cells_known) return false;
    for (int c = from; c < to; ++c) {
        Cell cell = shown.cells[row][c];
        bool fits = is_blank(cell.character) ? background(cell.attr) == background(shown.pen)
                                             : cell.attr == shown.pen;
        if (!fits) return false;
    }
    return true;
}

// A cursor move: one absolute position, or an optional carriage return, a
// vertical part and a horizontal part.
enum class Vertical : uint8_t { stay, line_feeds, up, down, row };
enum class Horizontal : uint8_t { stay, carriage_return, forward, back, column, rewrite };
struct Move {
    bool absolute;
    bool return_first;
    Vertical vertical;
    Horizontal horizontal;
};

void put_move(Output& out, const TerminalPicture& shown, Move move, int row, int column) {
    if (move.absolute) {
        put_position(out, row, column);
        return;
    }
    int at_row = shown.cursor_row;
    int at_column = shown.cursor_column;
    if (move.return_first) {
        put_carriage_return(out);
        at_column = 0;
    }
    switch (move.vertical) {
        case Vertical::stay: break;
        case Vertical::line_feeds: put_line_feeds(out, row - at_row); break;
        case Vertical::up: put_up(out, at_row - row); break;
        case Vertical::down: put_down(out, row - at_row); break;
        case Vertical::row: put_row(out, row); break;
    }
    switch (move.horizontal) {
        case Horizontal::stay: break;
        case Horizontal::carriage_return: put_carriage_return(out); break;
        case Horizontal::forward: put_forward(out, column - at_column); break;
        case Horizontal::back: put_back(out, at_column - column); break;
        case Horizontal::column: put_column(out, column); break;
        case Horizontal::rewrite:
            for (int c = at_column; c < column; ++c) put_glyph(out, shown.cells[row][c].character);
            break;
    }
}

bool vertical_possible(const TerminalPicture& shown, Vertical vertical, bool inside, int at_row,
                       int row) {
    switch (vertical) {
        case Vertical::stay: return at_row == row;
        case Vertical::line_feeds:
        case Vertical::down:
            return inside && row > at_row && vertical_move_lands(shown, at_row, row);
        case Vertical::up: return inside && row < at_row && vertical_move_lands(shown, at_row, row);
        case Vertical::row: return inside && row != at_row;
    }
    return false;
}

bool horizontal_possible(const TerminalPicture& shown, Horizontal horizontal, bool inside,
                         int at_column, int row, int column) {
    switch (horizontal) {
        case Horizontal::stay: return at_column == column;
        case Horizontal::carriage_return: return column == 0 && at_column != 0;
        case Horizontal::forward: return inside && column > at_column;
        case Horizontal::back: return inside && column < at_column;
        case Horizontal::column: return at_column != column;
        case Horizontal::rewrite:
            return inside && column > at_column && rewrite_fits(shown, row, at_column, column);
    }
    return false;
}

// The shortest move from where the terminal's cursor is to (row, column),
// and its cost.
Move cheapest_move(const TerminalPicture& shown, int row, int column, int& cost) {
    if (shown.cursor_known && shown.cursor_row == row && shown.cursor_column == column) {
        cost = 0;
        return {false, false, Vertical::stay, Horizontal::stay};
    }
    Move best{true, false, Vertical::stay, Horizontal::stay};
    cost = cost_of([&](Output& o) { put_move(o, shown, best, row, column); });
    if (!shown.cursor_known) return best;
    constexpr Vertical verticals[] = {Vertical::stay, Vertical::line_feeds, Vertical::up,
                                      Vertical::down, Vertical::row};
    constexpr Horizontal horizontals[] = {Horizontal::stay,   Horizontal::carriage_return,
                                          Horizontal::forward, Horizontal::back,
                                          Horizontal::column, Horizontal::rewrite};
    for (int pass = 0; pass < 2; ++pass) {
        bool return_first = pass == 1;
        int at_column = return_first ? 0 : shown.cursor_column;
        // After a carriage return the column is 0 for certain; at column
        // 80 the terminal may hold a pending wrap.
        bool inside = at_column < past_last_column;
        for (Vertical vertical : verticals) {
            if (!vertical_possible(shown, vertical, inside, shown.cursor_row, row)) continue;
            for (Horizontal horizontal : horizontals) {
                if (return_first && horizontal == Horizontal::carriage_return) continue;
                // A rewrite costs at least a byte a cell.
                if (horizontal == Horizontal::rewrite && column - at_column >= cost) continue;
                if (!horizontal_possible(shown, horizontal, inside, at_column, row, column)) continue;
                Move move{false, return_first, vertical, horizontal};
                int move_cost = cost_of([&](Output& o) { put_move(o, shown, move, row, column); });
                if (move_cost < cost) {
                    cost = move_cost;
                    best = move;
                }
            }
        }
    }
    return best;
}

int pen_cost(const TerminalPicture& shown, uint8_t attr) {
    if (shown.pen_known && shown.pen == attr) return 0;
    return cost_of([&](Output& o) { put_colours(o, shown.colours, shown.pen_known, shown.pen, attr); });
}

// The cursor and the colours back from the terminal's save slot.
void take_saved(TerminalPicture& shown) {
    note_cursor(shown, shown.saved_row, shown.saved_column);
    shown.pen = shown.saved_pen;
    shown.pen_known = shown.saved_pen_known;
}

// Moves the cursor to (row, column) for writing the cell wanted there
// (nullptr: for no cell), by the shortest move from where the cursor is,
// or from the saved cursor after putting it back, whichever costs less
// with the colours the cell then needs.
void move_for(Output& out, TerminalPicture& shown, int row, int column, const Cell* wanted) {
    int cost;
    Move move = cheapest_move(shown, row, column, cost);
    if (cost == 0 && (wanted == nullptr || pen_cost(shown, pen_for(shown, *wanted)) == 0)) return;
    if (shown.saved_known) {
        uint8_t row_now = shown.cursor_row, column_now = shown.cursor_column, pen_now = shown.pen;
        bool cursor_known_now = shown.cursor_known, pen_known_now = shown.pen_known;
        int here = cost + (wanted != nullptr ? pen_cost(shown, pen_for(shown, *wanted)) : 0);
        take_saved(shown);
        int from_saved;
        Move saved_move = cheapest_move(shown, row, column, from_saved);
        int there = cost_of([](Output& o) { put_restore_cursor(o); }) + from_saved +
                    (wanted != nullptr ? pen_cost(shown, pen_for(shown, *wanted)) : 0);
        if (there < here) {
            put_restore_cursor(out);
            put_move(out, shown, saved_move, row, column);
            note_cursor(shown, row, column);
            return;
        }
        shown.cursor_row = row_now;
        shown.cursor_column = column_now;
        shown.cursor_known = cursor_known_now;
        shown.pen = pen_now;
        shown.pen_known = pen_known_now;
    }
    put_move(out, shown, move, row, column);
    note_cursor(shown, row, column);
}

void move_to(Output& out, TerminalPicture& shown, int row, int column) {
    move_for(out, shown, row, column, nullptr);
}

// To any column of a row, the cursor's own or the first, whichever is
// nearer.
void move_to_row(Output& out, TerminalPicture& shown, int row) {
    int first_cost;
    cheapest_move(shown, row, 0, first_cost);
    if (shown.cursor_known && shown.cursor_column < past_last_column) {
        int own_cost;
        cheapest_move(shown, row, shown.cursor_column, own_cost);
        if (own_cost < first_cost) {
            move_to(out, shown, row, shown.cursor_column);
            return;
        }
    }
    move_to(out, shown, row, 0);
}

// ---- Scroll region and scrolling -------------------------------------------

void use_region(Output& out, TerminalPicture& shown, int top, int bottom) {
    if (shown.region_known && shown.region_top == top && shown.region_bottom == bottom) return;
    put_scroll_region(out, top, bottom);
    shown.region_top = static_cast<uint16_t>(top);
    shown.region_bottom = static_cast<uint16_t>(bottom);
    shown.region_known = true;
    note_cursor(shown, 0, 0);
}

void take_blank_rows(TerminalPicture& shown, int top, int bottom) {
    for (int row = top; row <= bottom; ++row) {
        for (Cell& cell : shown.cells[row]) cell = {' ', shown.pen};
    }
}

// Beyond the 80 columns of a wider terminal, rows that a scroll or a
// delete freed go back to the terminal's own background.
void clear_beyond_screen(Output& out, TerminalPicture& shown, int top, int bottom) {
    if (shown.terminal_columns <= screen_columns) return;
    for (int row = top; row <= bottom; ++row) {
        put_position(out, row, screen_columns);
        if (shown.pen_known) put_default_colours(out);
        shown.pen_known = false;
        put_erase_to_line_end(out);
        note_cursor(shown, row, past_last_column);
    }
}

// Whole rows moved by fewer rows than their window: the terminal can do
// that itself.
bool is_row_scroll(const ScrollRecord& r) {
    return r.left == 0 && r.right == screen_columns - 1 && r.count > 0 &&
           r.count <= r.bottom - r.top;
}

bool log_is_row_scrolls(const ScreenModel& model) {
    if (model.scroll_overflowed || model.scroll_count == 0) return false;
    for (uint8_t i = 0; i < model.scroll_count; ++i) {
        if (!is_row_scroll(model.scroll_log[i])) return false;
    }
    return true;
}

// Makes one logged scroll on the terminal, in a scroll region over its
// window. The rows that come free take the background of the model's row
// there now, where its blank end most likely lies.
void replay_scroll(Output& out, TerminalPicture& shown, const ScreenModel& model,
                   const ScrollRecord& r) {
    int top = r.top, bottom = r.bottom, count = r.count;
    int freed_top = r.up ? bottom - count + 1 : top;
    int freed_bottom = r.up ? bottom : top + count - 1;
    Cell fill{' ', model.cells[r.up ? freed_bottom : freed_top][screen_columns - 1].attr};
    set_pen(out, shown, pen_for(shown, fill));
    use_region(out, shown, top, bottom);
    move_to_row(out, shown, r.up ? bottom : top);
    if (r.up) {
        put_line_feeds(out, count);
        for (int row = top; row <= bottom - count; ++row) {
            for (int c = 0; c < screen_columns; ++c) shown.cells[row][c] = shown.cells[row + count][c];
        }
    } else {
        for (int i = 0; i < count; ++i) put_reverse_index(out);
        for (int row = bottom; row >= top + count; --row) {
            for (int c = 0; c < screen_columns; ++c) shown.cells[row][c] = shown.cells[row - count][c];
        }
    }
    take_blank_rows(shown, freed_top, freed_bottom);
    clear_beyond_screen(out, shown, freed_top, freed_bottom);
}

// The last window of the log that was blanked across the whole width.
bool blanked_window(const ScreenModel& model, int& top, int& bottom) {
    bool found = false;
    for (uint8_t i = 0; i < model.scroll_count; ++i) {
        const ScrollRecord& r = model.scroll_log[i];
        if (r.left == 0 && r.right == screen_columns - 1 && r.count > r.bottom - r.top) {
            top = r.top;
            bottom = r.bottom;
            found = true;
        }
    }
    return found;
}

// ---- Cells -----------------------------------------------------------------

// Blank cells from column on with the background of the first.
int blank_run(const ScreenModel& model, int row, int column) {
    uint8_t bg = background(model.cells[row][column].attr);
    int end = column;
    while (end < screen_columns && sequences::is_blank(model.cells[row][end].character) &&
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
    bool by_line_end = to_end && shown.terminal_columns == screen_columns;
    int erase = by_line_end ? cost_of([](Output& o) { put_erase_to_line_end(o); })
                            : cost_of([&](Output& o) { put_erase_characters(o, run); });
    // In the middle of a row the cursor must be moved past the run after.
    if (!to_end) erase += cost_of([&](Output& o) { put_forward(o, run); });
    if (run <= erase) return false;
    move_for(out, shown, row, column, &model.cells[row][column]);
    set_pen(out, shown, pen_for(shown, model.cells[row][column]));
    if (by_line_end) {
        put_erase_to_line_end(out);
    } else {
        put_erase_characters(out, run);
    }
    for (int c = column; c < column + run; ++c) shown.cells[row][c] = {' ', shown.pen};
    return true;
}

void write_cell(Output& out, TerminalPicture& shown, Cell wanted, int row, int column) {
    move_for(out, shown, row, column, &wanted);
    set_pen(out, shown, pen_for(shown, wanted));
    put_glyph(out, wanted.character);
    shown.cells[row][column] = {is_blank(wanted.character) ? uint8_t{' '} : wanted.character,
                                shown.pen};
    if (shown.cursor_column < past_last_column) ++shown.cursor_column;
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

// ---- Repaint ---------------------------------------------------------------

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

// A whole repaint starts from a known state: the scroll region the whole
// screen, the cursor home. A terminal of exactly 80x25 is erased in the
// screen's most common blank colour, so only the other cells need
// sending; a larger one is erased in its own colours (nothing stays beside
// or below the 80x25 cells) and every cell of the screen is sent.
void start_repaint(Output& out, TerminalPicture& shown, const ScreenModel& model) {
    put_whole_screen_region(out);
    shown.region_top = 0;
    shown.region_bottom = static_cast<uint16_t>(shown.terminal_rows - 1);
    shown.region_known = true;
    shown.pen_known = false;
    note_cursor(shown, 0, 0);
    if (terminal_is_the_screen(shown)) {
        set_pen(out, shown, erase_pen(model, common_blank_attr(model, 0, screen_rows - 1)));
        put_erase_screen(out);
        take_blank_rows(shown, 0, screen_rows - 1);
        shown.cells_known = true;
    } else {
        put_default_colours(out);
        put_erase_screen(out);
    }
}

// Blanks a window of whole rows in one go: its rows deleted inside a
// scroll region over them (the terminal fills them with the current
// background). Only where the terminal is 80 columns wide, so nothing
// beside the screen takes that colour.
void clear_window(Output& out, TerminalPicture& shown, const ScreenModel& model, int top,
                  int bottom) {
    set_pen(out, shown, common_blank_attr(model, top, bottom));
    use_region(out, shown, top, bottom);
    move_to(out, shown, top, 0);
    put_delete_lines(out, bottom - top + 1);
    take_blank_rows(shown, top, bottom);
}

// ---- Frames ----------------------------------------------------------------

// How a frame begins before the changed cells are sent.
enum class Start { repaint, changes, scrolled, cleared };

void compose_frame(Output& out, TerminalPicture& shown, const ScreenModel& model, Start start) {
    int start_row = shown.cursor_row, start_column = shown.cursor_column;
    bool start_known = shown.cursor_known;
    switch (start) {
        case Start::repaint: start_repaint(out, shown, model); break;
        case Start::changes: break;
        case Start::scrolled:
            for (uint8_t i = 0; i < model.scroll_count; ++i) {
                replay_scroll(out, shown, model, model.scroll_log[i]);
            }
            break;
        case Start::cleared: {
            int top = 0, bottom = 0;
            if (blanked_window(model, top, bottom)) clear_window(out, shown, model, top, bottom);
            break;
        }
    }
    // A count past its limit is given up: another way is shorter.
    for (int row = 0; row < screen_rows && !out.overflowed; ++row) update_row(out, shown, model, row);
    shown.cells_known = true;
    int cursor_row = model.cursor_row < screen_rows ? model.cursor_row : screen_rows - 1;
    int cursor_column =
        model.cursor_column < screen_columns ? model.cursor_column : screen_columns - 1;
    move_to(out, shown, cursor_row, cursor_column);
    // Where the cursor comes back to the same place at every key (the
    // status row's end), the next frame can come back by the save slot,
    // with the colours it was left in.
    bool back_where_it_was =
        start_known && start_row == cursor_row && start_column == cursor_column;
    bool slot_holds_it = shown.saved_known && shown.saved_row == cursor_row &&
                         shown.saved_column == cursor_column &&
                         shown.saved_pen_known == shown.pen_known &&
                         (!shown.pen_known || shown.saved_pen == shown.pen);
    if (back_where_it_was && !slot_holds_it && out.length > 0) {
        put_save_cursor(out);
        shown.saved_row = static_cast<uint8_t>(cursor_row);
        shown.saved_column = static_cast<uint8_t>(cursor_column);
        shown.saved_pen = shown.pen;
        shown.saved_pen_known = shown.pen_known;
        shown.saved_known = true;
    }
}
}  // namespace

void forget_terminal(TerminalPicture& shown, uint16_t rows, uint16_t columns) {
    shown.cells_known = false;
    shown.cursor_known = false;
    shown.pen_known = false;
    shown.region_known = false;
    shown.saved_known = false;
    shown.terminal_rows = rows;
    shown.terminal_columns = columns;
}

// Sending the changed cells is one way; where the model scrolled rows,
// letting the terminal scroll them first is another, and where it blanked
// a window, blanking it first. Each way is counted and the shortest sent.
size_t write_frame(TerminalPicture& shown, ScreenModel& model, uint8_t* bytes, size_t capacity) {
    Start start = Start::repaint;
    if (shown.cells_known) {
        // The likelier winners first; later ones are counted only up to
        // the best so far.
        Start ways[3];
        int count = 0;
        if (log_is_row_scrolls(model)) ways[count++] = Start::scrolled;
        int top = 0, bottom = 0;
        if (shown.terminal_columns == screen_columns && blanked_window(model, top, bottom)) {
            ways[count++] = Start::cleared;
        }
        ways[count++] = Start::changes;
        start = ways[0];
        if (count > 1) {
            size_t best = 0;
            for (int i = 0; i < count; ++i) {
                TerminalPicture trial = shown;
                Output counter = counting_output(best);
                compose_frame(counter, trial, model, ways[i]);
                if (!counter.overflowed && (i == 0 || counter.length < best)) {
                    best = counter.length;
                    start = ways[i];
                }
            }
        }
    }
    Output out = buffer_output(bytes, capacity);
    compose_frame(out, shown, model, start);
    if (out.overflowed) {
        // Cannot happen with frame_buffer_size; if it did, what was cut
        // off is painted again by a whole repaint next time.
        forget_terminal(shown, shown.terminal_rows, shown.terminal_columns);
    }
    model.scroll_count = 0;
    model.scroll_overflowed = false;
    return out.length;
}

size_t leave_terminal(TerminalPicture& shown, uint8_t* bytes, size_t capacity) {
    Output out = buffer_output(bytes, capacity);
    // Without a frame since the terminal was last forgotten, nothing was
    // changed that needs putting back.
    if (shown.region_known) put(out, leave_sequence);
    forget_terminal(shown, shown.terminal_rows, shown.terminal_columns);
    return out.length;
}

size_t attribute_sequence(uint8_t attr, uint8_t* bytes, ColourMode mode) {
    Output out = buffer_output(bytes, attribute_sequence_size);
    put_colours(out, mode, false, 0, attr);
    return out.length;
}
