#include "terminal/frame_writer.h"

using namespace sequences;

namespace {
constexpr uint8_t past_last_column = screen_columns;

// ---- Cells -----------------------------------------------------------------

uint8_t background(uint8_t attr) {
    return attr & 0x70;
}

// What a cell freed by an erase, a delete or a scroll holds: on a terminal
// without background colour erase the terminal's own colours, which no
// cell of the screen has (character 0 never matches a wanted cell).
Cell freed_cell(const TerminalPicture& shown) {
    return shown.erase_fills_colour ? Cell{' ', shown.pen} : Cell{0, 0};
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
    return shown.terminal_columns == screen_columns &&
           shown.terminal_rows == screen_rows - shown.shadow.top_row;
}

// The terminal's row for a screen row.
int terminal_row(const TerminalPicture& shown, int row) {
    return row - shown.shadow.top_row;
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
    if (!shown.pen_known || !shown.shadow.known) return false;
    for (int c = from; c < to; ++c) {
        Cell cell = shown.shadow.cells[row][c];
        if (cell.character == 0) return false;  // its colour is not known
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
        put_position(out, terminal_row(shown, row), column);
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
        case Vertical::row: put_row(out, terminal_row(shown, row)); break;
    }
    switch (move.horizontal) {
        case Horizontal::stay: break;
        case Horizontal::carriage_return: put_carriage_return(out); break;
        case Horizontal::forward: put_forward(out, column - at_column); break;
        case Horizontal::back: put_back(out, at_column - column); break;
        case Horizontal::column: put_column(out, column); break;
        case Horizontal::rewrite:
            for (int c = at_column; c < column; ++c) put_glyph(out, shown.shadow.cells[row][c].character);
            break;
    }
}

// What each cursor sequence costs, measured once by writing it into a
// counting output: the moves are weighed for every changed run of cells.
struct MoveCosts {
    uint8_t position[screen_rows][screen_columns];
    uint8_t column[screen_columns];
    uint8_t row[screen_rows];
    uint8_t forward[screen_columns + 1];
    uint8_t back[screen_columns + 1];
    uint8_t up[screen_rows];
    uint8_t down[screen_rows];
    uint8_t carriage_return;
    uint8_t line_feed;
    uint8_t glyph[256];
};

MoveCosts move_costs;
bool move_costs_measured = false;

const MoveCosts& costs() {
    if (move_costs_measured) return move_costs;
    MoveCosts& m = move_costs;
    auto measure = [](auto write) { return static_cast<uint8_t>(cost_of(write)); };
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            m.position[r][c] = measure([&](Output& o) { put_position(o, r, c); });
        }
        m.row[r] = measure([&](Output& o) { put_row(o, r); });
        m.up[r] = measure([&](Output& o) { put_up(o, r); });
        m.down[r] = measure([&](Output& o) { put_down(o, r); });
    }
    for (int c = 0; c < screen_columns; ++c) m.column[c] = measure([&](Output& o) { put_column(o, c); });
    for (int n = 0; n <= screen_columns; ++n) {
        m.forward[n] = measure([&](Output& o) { put_forward(o, n); });
        m.back[n] = measure([&](Output& o) { put_back(o, n); });
    }
    m.carriage_return = measure([](Output& o) { put_carriage_return(o); });
    m.line_feed = measure([](Output& o) { put_line_feeds(o, 1); });
    for (int b = 0; b < 256; ++b) {
        m.glyph[b] = measure([&](Output& o) { put_glyph(o, static_cast<uint8_t>(b)); });
    }
    move_costs_measured = true;
    return m;
}

constexpr int impossible = 1 << 20;

int vertical_cost(const TerminalPicture& shown, Vertical vertical, bool inside, int at_row, int row) {
    const MoveCosts& m = costs();
    switch (vertical) {
        case Vertical::stay: return at_row == row ? 0 : impossible;
        case Vertical::line_feeds:
            return inside && row > at_row && vertical_move_lands(shown, at_row, row)
                       ? (row - at_row) * m.line_feed
                       : impossible;
        case Vertical::down:
            return inside && row > at_row && vertical_move_lands(shown, at_row, row)
                       ? m.down[row - at_row]
                       : impossible;
        case Vertical::up:
            return inside && row < at_row && vertical_move_lands(shown, at_row, row)
                       ? m.up[at_row - row]
                       : impossible;
        case Vertical::row: return inside && row != at_row ? m.row[terminal_row(shown, row)] : impossible;
    }
    return impossible;
}

// limit: a rewrite is weighed only while it stays below it.
int horizontal_cost(const TerminalPicture& shown, Horizontal horizontal, bool inside, int at_column,
                    int row, int column, int limit) {
    const MoveCosts& m = costs();
    switch (horizontal) {
        case Horizontal::stay: return at_column == column ? 0 : impossible;
        case Horizontal::carriage_return:
            return column == 0 && at_column != 0 ? m.carriage_return : impossible;
        case Horizontal::forward: return inside && column > at_column ? m.forward[column - at_column] : impossible;
        case Horizontal::back: return inside && column < at_column ? m.back[at_column - column] : impossible;
        case Horizontal::column: return at_column != column ? m.column[column] : impossible;
        case Horizontal::rewrite: {
            if (!inside || column <= at_column || column - at_column >= limit) return impossible;
            if (!rewrite_fits(shown, row, at_column, column)) return impossible;
            int cost = 0;
            for (int c = at_column; c < column && cost < limit; ++c) {
                cost += m.glyph[shown.shadow.cells[row][c].character];
            }
            return cost;
        }
    }
    return impossible;
}

// The shortest move from where the terminal's cursor is to (row, column),
// and its cost.
Move cheapest_move(const TerminalPicture& shown, int row, int column, int& cost) {
    if (shown.cursor_known && shown.cursor_row == row && shown.cursor_column == column) {
        cost = 0;
        return {false, false, Vertical::stay, Horizontal::stay};
    }
    Move best{true, false, Vertical::stay, Horizontal::stay};
    cost = costs().position[terminal_row(shown, row)][column];
    if (!shown.cursor_known) return best;
    constexpr Vertical verticals[] = {Vertical::stay, Vertical::line_feeds, Vertical::up,
                                      Vertical::down, Vertical::row};
    constexpr Horizontal horizontals[] = {Horizontal::stay,   Horizontal::carriage_return,
                                          Horizontal::forward, Horizontal::back,
                                          Horizontal::column, Horizontal::rewrite};
    for (int pass = 0; pass < 2; ++pass) {
        bool return_first = pass == 1;
        int at_column = return_first ? 0 : shown.cursor_column;
        int first = return_first ? costs().carriage_return : 0;
        // After a carriage return the column is 0 for certain; at column
        // 80 the terminal may hold a pending wrap.
        bool inside = at_column < past_last_column;
        for (Vertical vertical : verticals) {
            if ((vertical == Vertical::stay) != (row == shown.cursor_row)) continue;
            int up_to_here = first + vertical_cost(shown, vertical, inside, shown.cursor_row, row);
            if (up_to_here >= cost) continue;
            for (Horizontal horizontal : horizontals) {
                if (return_first && horizontal == Horizontal::carriage_return) continue;
                int total = up_to_here + horizontal_cost(shown, horizontal, inside, at_column, row,
                                                         column, cost - up_to_here);
                if (total < cost) {
                    cost = total;
                    best = {false, return_first, vertical, horizontal};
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
    int here = cost + (wanted != nullptr ? pen_cost(shown, pen_for(shown, *wanted)) : 0);
    // The slot holds the status row's end: it is worth trying for moves
    // to that row.
    if (shown.saved_known && shown.saved_row == row &&
        here > cost_of([](Output& o) { put_restore_cursor(o); })) {
        uint8_t row_now = shown.cursor_row, column_now = shown.cursor_column, pen_now = shown.pen;
        bool cursor_known_now = shown.cursor_known, pen_known_now = shown.pen_known;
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
    put_scroll_region(out, terminal_row(shown, top), terminal_row(shown, bottom));
    shown.region_top = static_cast<uint16_t>(top);
    shown.region_bottom = static_cast<uint16_t>(bottom);
    shown.region_known = true;
    note_cursor(shown, shown.shadow.top_row, 0);
}

void take_blank_rows(TerminalPicture& shown, int top, int bottom) {
    for (int row = top; row <= bottom; ++row) {
        for (Cell& cell : shown.shadow.cells[row]) cell = freed_cell(shown);
    }
}

// Beyond the 80 columns of a wider terminal, rows that a scroll or a
// delete freed go back to the terminal's own background.
void clear_beyond_screen(Output& out, TerminalPicture& shown, int top, int bottom) {
    if (shown.terminal_columns <= screen_columns) return;
    for (int row = top; row <= bottom; ++row) {
        put_position(out, terminal_row(shown, row), screen_columns);
        if (shown.pen_known) put_default_colours(out);
        shown.pen_known = false;
        put_erase_to_line_end(out);
        note_cursor(shown, row, past_last_column);
    }
}

// Makes one logged scroll on the terminal, in a scroll region over its
// window. The rows that come free take the background of the model's row
// there now, where its blank end most likely lies; without background
// colour erase they take the terminal's own, and are written whole after.
void replay_scroll(Output& out, TerminalPicture& shown, const ScreenModel& model,
                   const ScrollRecord& r) {
    int top = r.top, bottom = r.bottom, count = r.count;
    int freed_top = r.up ? bottom - count + 1 : top;
    int freed_bottom = r.up ? bottom : top + count - 1;
    if (shown.erase_fills_colour) {
        Cell fill{' ', model.cells[r.up ? freed_bottom : freed_top][screen_columns - 1].attr};
        set_pen(out, shown, pen_for(shown, fill));
    }
    use_region(out, shown, top, bottom);
    move_to_row(out, shown, r.up ? bottom : top);
    if (r.up) {
        put_line_feeds(out, count);
    } else {
        for (int i = 0; i < count; ++i) put_reverse_index(out);
    }
    follow_scroll(shown.shadow, r, freed_cell(shown));
    clear_beyond_screen(out, shown, freed_top, freed_bottom);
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
// background). Gives false when spaces are shorter, and on a terminal
// whose erases leave its own colours.
bool erase_blanks(Output& out, TerminalPicture& shown, const ScreenModel& model, int row,
                  int column, int run) {
    if (!shown.erase_fills_colour) return false;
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
    for (int c = column; c < column + run; ++c) shown.shadow.cells[row][c] = {' ', shown.pen};
    return true;
}

// On a terminal whose erases leave its own colours but that repeats
// characters, a run of blanks is one space and a repeat, where that is
// shorter than the spaces. Gives false where it is not.
bool repeat_blanks(Output& out, TerminalPicture& shown, const ScreenModel& model, int row,
                   int column, int run) {
    if (shown.erase_fills_colour || !shown.repeats_character || run < 2) return false;
    if (run <= 1 + cost_of([&](Output& o) { put_repeat(o, run - 1); })) return false;
    move_for(out, shown, row, column, &model.cells[row][column]);
    set_pen(out, shown, pen_for(shown, model.cells[row][column]));
    put_glyph(out, ' ');
    put_repeat(out, run - 1);
    for (int c = column; c < column + run; ++c) shown.shadow.cells[row][c] = {' ', shown.pen};
    note_cursor(shown, row, column + run);
    return true;
}

void write_cell(Output& out, TerminalPicture& shown, Cell wanted, int row, int column) {
    move_for(out, shown, row, column, &wanted);
    set_pen(out, shown, pen_for(shown, wanted));
    put_glyph(out, wanted.character);
    shown.shadow.cells[row][column] = {is_blank(wanted.character) ? uint8_t{' '} : wanted.character,
                                       shown.pen};
    if (shown.cursor_column < past_last_column) ++shown.cursor_column;
}

// Writes a run of changed cells from column on, up to its end. A run of
// blanks may be erased or repeated past the end, over blanks that are
// unchanged: gives the column after the last cell written.
int write_run(Output& out, TerminalPicture& shown, const ScreenModel& model, int row, int column,
              int end) {
    while (column < end) {
        Cell wanted = model.cells[row][column];
        if (is_blank(wanted.character)) {
            int run = blank_run(model, row, column);
            if (erase_blanks(out, shown, model, row, column, run) ||
                repeat_blanks(out, shown, model, row, column, run)) {
                column += run;
                continue;
            }
        }
        write_cell(out, shown, wanted, row, column);
        ++column;
    }
    return column;
}

void update_row(Output& out, TerminalPicture& shown, const ScreenModel& model, int row) {
    CellRun runs[most_runs_in_row];
    int count = changed_runs(shown.shadow, model, row, looks_same, runs);
    int column = 0;
    for (int i = 0; i < count; ++i) {
        int first = runs[i].column, end = runs[i].column + runs[i].length;
        column = write_run(out, shown, model, row, column > first ? column : first, end);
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
uint8_t erase_pen(const TerminalPicture& shown, const ScreenModel& model, uint8_t blank_attr) {
    for (int row = shown.shadow.top_row; row < screen_rows; ++row) {
        for (const Cell& cell : model.cells[row]) {
            if (!is_blank(cell.character) && background(cell.attr) == background(blank_attr)) {
                return cell.attr;
            }
        }
    }
    return blank_attr;
}

// A whole repaint starts from a known state: the scroll region the whole
// screen, the cursor home. A terminal of exactly 80x25 with background
// colour erase is erased in the screen's most common blank colour, so only
// the other cells need sending; a larger one, or one whose erases leave its
// own colours, is erased in its own colours (nothing stays beside or below
// the 80x25 cells) and every cell of the screen is sent.
void start_repaint(Output& out, TerminalPicture& shown, const ScreenModel& model) {
    put_whole_screen_region(out);
    shown.region_top = shown.shadow.top_row;
    shown.region_bottom = static_cast<uint16_t>(shown.terminal_rows - 1 + shown.shadow.top_row);
    shown.region_known = true;
    shown.pen_known = false;
    note_cursor(shown, shown.shadow.top_row, 0);
    if (terminal_is_the_screen(shown) && shown.erase_fills_colour) {
        set_pen(out, shown,
                erase_pen(shown, model, common_blank_attr(model, shown.shadow.top_row, screen_rows - 1)));
        put_erase_screen(out);
        take_blank_rows(shown, shown.shadow.top_row, screen_rows - 1);
        shown.shadow.known = true;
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
            if (last_blanked_window(shown.shadow, model, top, bottom)) clear_window(out, shown, model, top, bottom);
            break;
        }
    }
    // A count past its limit is given up: another way is shorter.
    for (int row = shown.shadow.top_row; row < screen_rows && !out.overflowed; ++row) {
        update_row(out, shown, model, row);
    }
    shown.shadow.known = true;
    // A cursor on a row the terminal does not show waits on the first it
    // shows.
    int cursor_row = model.cursor_row < screen_rows ? model.cursor_row : screen_rows - 1;
    if (cursor_row < shown.shadow.top_row) cursor_row = shown.shadow.top_row;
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
    if (back_where_it_was && !slot_holds_it && out.length > 0 && !shown.keep_save_slot) {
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
    forget_shadow(shown.shadow, rows < screen_rows ? 1 : 0);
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
    Output out = buffer_output(bytes, capacity);
    if (!shown.shadow.known) {
        compose_frame(out, shown, model, Start::repaint);
    } else {
        // The likelier winners first: the first is written, the others
        // counted only up to the best so far, and a shorter one written
        // instead.
        Start ways[3];
        int count = 0;
        if (scrolls_can_be_followed(shown.shadow, model)) ways[count++] = Start::scrolled;
        int top = 0, bottom = 0;
        if (shown.terminal_columns == screen_columns && shown.erase_fills_colour &&
            last_blanked_window(shown.shadow, model, top, bottom)) {
            ways[count++] = Start::cleared;
        }
        ways[count++] = Start::changes;
        TerminalPicture before = shown;
        compose_frame(out, shown, model, ways[0]);
        for (int i = 1; i < count && out.length > 0; ++i) {
            TerminalPicture trial = before;
            Output counter = counting_output(out.length);
            compose_frame(counter, trial, model, ways[i]);
            if (!counter.overflowed && counter.length < out.length) {
                shown = before;
                out = buffer_output(bytes, capacity);
                compose_frame(out, shown, model, ways[i]);
            }
        }
    }
    if (out.overflowed) {
        // Cannot happen with frame_buffer_size; if it did, what was cut
        // off is painted again by a whole repaint next time.
        forget_terminal(shown, shown.terminal_rows, shown.terminal_columns);
    }
    take_scroll_log(model);
    return out.length;
}

size_t leave_terminal(TerminalPicture& shown, uint8_t* bytes, size_t capacity) {
    Output out = buffer_output(bytes, capacity);
    // Without a frame since the terminal was last forgotten, nothing was
    // changed that needs putting back.
    if (shown.region_known) put(out, shown.keep_save_slot ? leave_keeping_save_slot : leave_sequence);
    forget_terminal(shown, shown.terminal_rows, shown.terminal_columns);
    return out.length;
}

size_t attribute_sequence(uint8_t attr, uint8_t* bytes, ColourMode mode) {
    Output out = buffer_output(bytes, attribute_sequence_size);
    put_colours(out, mode, false, 0, attr);
    return out.length;
}
