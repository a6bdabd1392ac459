// The whole viewer on an arbitrary valid document and an arbitrary key
// script, through the screen model with checking console services.
//
// Input, in this order:
//   byte 0        print: bits 0-1 choose whether create or open succeed
//                 (0 or 3: create, 1: only open, 2: neither); bit 2 set
//                 sends the print prompt to the screen
//   bytes 1-2     the image's base location (reduced so the image fits)
//   document      source bytes up to a 0x00 byte: 0x0A ends a line, 0x0D
//                 is dropped, 0x01 k is 0x00 (k = 0), 0x01 (k = 1), or the
//                 byte before repeated k * k times (k >= 2), which makes
//                 lines of any length up to the segment's from few bytes
//   keys          one byte a key from key_table; a byte from 0xF0 up takes
//                 the next two bytes as the raw scan and character codes
//
// At every key wait the target checks: the cursor on the screen, and where
// the viewer's state says it stands (the status row's last cell in the main
// loop, inside the field in a prompt); top_line within 0 to entry_count - 1;
// column_offset from 0 to 1020, or to an anchor marker's position; each
// prompt field's terminator zero; the effect of the last movement key; the
// banner and the Row figure on screen. The image lies at the end of an
// exactly sized heap block, so a read past its table is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/field_editor.h"
#include "commands/find.h"
#include "commands/go_to_line.h"
#include "commands/print.h"
#include "console/pc_keys.h"
#include "console/platform.h"
#include "console/screen_model.h"
#include "display/display.h"
#include "document/document_image.h"
#include "fuzz_check.h"
#include "fuzz_image.h"
#include "recording_dos_services.h"
#include "state/view_state.h"
#include "viewer/main_loop.h"

using namespace pc_key;

namespace {
// Fuzz input bytes index this table: its order is the seeds' and must stay.
// Entries with scan 0 or unusual pairs are keys a terminal or a keyboard
// can give too (a typed character without a scan code, Ctrl+\, E0h).
constexpr Key key_table[] = {
    {scan_up, 0},        {scan_down, 0},      {scan_left, 0},      {scan_right, 0},
    {scan_page_up, 0},   {scan_page_down, 0}, {scan_home, 0},      {scan_end, 0},
    {scan_up, 0},        {scan_down, 0},      {scan_left, 0},      {scan_right, 0},
    {scan_of_f(1), 0},   {scan_of_f(2), 0},   {scan_of_f(3), 0},   {scan_of_f(4), 0},
    {scan_of_f(5), 0},   {scan_of_f(6), 0},   {scan_of_f(7), 0},   {scan_of_f(8), 0},
    {scan_of_f(9), 0},   {scan_f10, 0},       {scan_t, 't'},       {scan_f, 'f'},
    {scan_c, 'c'},       {scan_n, 'n'},       {scan_enter, char_enter}, {scan_enter, char_enter},
    {scan_esc, char_esc}, {scan_backspace, char_backspace}, {scan_ins, 0}, {scan_del, 0},
    {scan_0, '0'},       {scan_1, '1'},       {0x03, '2'},         {0x04, '3'},
    {0x05, '4'},         {0x06, '5'},         {0x07, '6'},         {0x08, '7'},
    {0x09, '8'},         {0x0A, '9'},         {scan_space, ' '},   {0x29, '~'},
    {0x04, '#'},         {0x1E, 'a'},         {0x1E, 'A'},         {0x2D, 'x'},
    {0x12, 'e'},         {0x26, 'L'},         {scan_tab, char_tab}, {scan_backspace, char_delete},
    {scan_home, '7'},    {scan_del, '.'},     {0x2B, 0x1C},        {0x00, char_grey_key},
    {0x2D, 0},           {0x1A, char_esc},    {0x32, char_enter},  {0x1F, 's'},
};
constexpr size_t key_table_size = sizeof key_table / sizeof key_table[0];

// The commands by their keys.
constexpr uint8_t scan_print = scan_t, scan_find = scan_f, scan_next = scan_c, scan_line = scan_n;

uint8_t test_banner[80];

struct Script {
    std::vector<Key> keys;
    size_t next = 0;
    int escapes_after_end = 0;
};

// Where the viewer is, as the keys it was given so far say.
struct Tracker {
    bool in_prompt = false;
    uint8_t prompt_scan = 0;   // the command whose field is being edited
    uint8_t last_command = 0;  // scan of the key taken at the last main-loop wait
    int16_t top_before = 0;
    int16_t column_before = 0;
    bool print_entered = false;  // the print field ended with Enter
    char print_name[65] = {};
};

Script script;
Tracker tracker;
bool on_console = true;
PrintOutcome outcome = PrintOutcome::create_succeeds;
size_t longest_line = 0;

struct FieldPlace {
    uint8_t row;
    uint8_t first_column;
    const PromptField* field;
};

FieldPlace field_place(uint8_t command) {
    if (command == scan_find) return {24, 15, &find_field};
    if (command == scan_line) return {24, 19, &line_field};
    return on_console ? FieldPlace{5, 9, &print_field} : FieldPlace{2, 0, &print_field};
}

bool is_command(uint8_t scan) {
    static const uint8_t commands[] = {scan_left, scan_right, scan_home, scan_end, scan_esc,
                                       scan_page_up, scan_page_down, scan_down, scan_up,
                                       scan_print, scan_find, scan_next, scan_line};
    for (uint8_t c : commands) {
        if (c == scan) return true;
    }
    return scan >= scan_f1 && scan <= scan_f10;
}

int16_t last_top_line() {
    return static_cast<int16_t>(std::max(0, entry_count() - 24));
}

int16_t clamped(int top) {
    return static_cast<int16_t>(std::clamp(top, 0, int{last_top_line()}));
}

void check_fields() {
    const PromptField* fields[] = {&line_field, &find_field, &print_field};
    const uint8_t capacities[] = {4, 63, 64};
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(fields[i]->capacity == capacities[i], "a field's capacity changed");
        FUZZ_CHECK(fields[i]->buffer[capacities[i]] == 0, "the terminator of the %u-cell field is %02x",
                   unsigned{capacities[i]}, unsigned{fields[i]->buffer[capacities[i]]});
    }
    FUZZ_CHECK(insert_mode <= 1, "insert_mode is %u", unsigned{insert_mode});
}

void check_view_bounds() {
    FUZZ_CHECK(view.top_line >= 0 && view.top_line <= entry_count() - 1,
               "top_line %d outside 0 to %d", int{view.top_line}, entry_count() - 1);
    const int ceiling = std::max<int>(1020, static_cast<int>(longest_line));
    FUZZ_CHECK(view.column_offset >= 0 && view.column_offset <= ceiling,
               "column_offset %d outside 0 to %d", int{view.column_offset}, ceiling);
}

bool is_anchor_at(int16_t line, int16_t column, uint8_t name) {
    if (line < 0 || line > entry_count() - 2 || column < 0) return false;
    const uint8_t* start = line_start(static_cast<uint16_t>(line));
    const size_t length = static_cast<size_t>(line_start(static_cast<uint16_t>(line + 1)) - start) - 2;
    const size_t at = static_cast<size_t>(column);
    return at + 3 <= length && start[at] == '~' && start[at + 1] == '#' && start[at + 2] == name;
}

// The effect that the command taken at the last main-loop wait must have had.
void check_command_effect() {
    const int16_t top = tracker.top_before;
    const int16_t column = tracker.column_before;
    const int16_t now_top = view.top_line;
    const int16_t now_column = view.column_offset;
    const uint8_t scan = tracker.last_command;
    auto expect = [&](int16_t want_top, int16_t want_column, const char* key) {
        FUZZ_CHECK(now_top == want_top && now_column == want_column,
                   "%s from (%d, %d) gave (%d, %d), not (%d, %d)", key, int{top}, int{column},
                   int{now_top}, int{now_column}, int{want_top}, int{want_column});
    };
    switch (scan) {
        case scan_left:
            return expect(top, static_cast<int16_t>(std::max(0, column - 20)), "Left");
        case scan_right:
            return expect(top, static_cast<int16_t>(std::min(1020, column + 20)), "Right");
        case scan_home:
            return expect(0, 0, "Home");
        case scan_end:
            return expect(last_top_line(), 0, "End");
        case scan_page_down:
            return expect(clamped(top + 22), column, "PgDn");
        case scan_page_up:
            return expect(top == 0 ? int16_t{0} : clamped(top - 22), column, "PgUp");
        case scan_up:
            return expect(top == 0 ? int16_t{0} : static_cast<int16_t>(top - 1), column, "Up");
        case scan_down:
            return expect(top < entry_count() - 24 ? static_cast<int16_t>(top + 1) : top, column, "Down");
        case scan_print:
            return expect(top, column, "T");
        case scan_line:
            FUZZ_CHECK(now_column == column, "N changed column_offset");
            return;
        case scan_find:
        case scan_next:
            FUZZ_CHECK((now_top == top && now_column == column) || now_column == 0,
                       "a find moved to (%d, %d)", int{now_top}, int{now_column});
            return;
        default:
            break;
    }
    if (scan == 0) return expect(top, column, "a key that is no command");
    if (scan >= scan_f1 && scan <= scan_f10) {
        const uint8_t name = scan == scan_f10 ? '0' : static_cast<uint8_t>('1' + scan - scan_f1);
        FUZZ_CHECK((now_top == top && now_column == column) || is_anchor_at(now_top, now_column, name),
                   "F-key for anchor %c moved to (%d, %d), which holds no marker of that name",
                   name, int{now_top}, int{now_column});
    }
}

// What print must have asked of DOS, given how its field ended.
void check_print_calls() {
    const DosCalls& calls = dos_calls();
    FUZZ_CHECK(calls.open_handles == 0, "print left a handle open");
    if (!tracker.print_entered) {
        FUZZ_CHECK(calls.creates == 0 && calls.opens == 0, "print asked DOS for a file after Esc");
        return;
    }
    FUZZ_CHECK(calls.creates == 1, "print made %d creates", calls.creates);
    const bool named = tracker.print_name[0] != 0;
    const bool created = named && outcome == PrintOutcome::create_succeeds;
    const bool opened = named && outcome == PrintOutcome::only_open_succeeds;
    FUZZ_CHECK(calls.opens == (created ? 0 : 1), "print made %d opens", calls.opens);
    const int written = (created || opened) ? 1 : 0;
    FUZZ_CHECK(calls.writes == written && calls.closes == written,
               "print made %d writes and %d closes, not %d", calls.writes, calls.closes, written);
}

void check_main_loop_screen() {
    FUZZ_CHECK(screen.cursor_row == 24 && screen.cursor_column == 79,
               "the main loop waits with the cursor at (%u, %u), not (24, 79)",
               unsigned{screen.cursor_row}, unsigned{screen.cursor_column});
    for (int column = 0; column < screen_columns; ++column) {
        const Cell cell = screen.cells[0][column];
        FUZZ_CHECK(cell.character == test_banner[column] && cell.attr == 0x0F,
                   "the banner row differs at column %d", column);
    }
    char row[5];
    unsigned figure = static_cast<uint16_t>(view.top_line + 1) % 10000u;
    for (int i = 3; i >= 0; --i, figure /= 10) row[i] = static_cast<char>('0' + figure % 10);
    row[4] = 0;
    for (int i = 0; i < 4; ++i) {
        FUZZ_CHECK(screen.cells[24][67 + i].character == static_cast<uint8_t>(row[i]),
                   "the status row's Row figure does not show top_line %d", int{view.top_line});
    }
}

void check_prompt_screen() {
    const FieldPlace place = field_place(tracker.prompt_scan);
    FUZZ_CHECK(screen.cursor_row == place.row && screen.cursor_column >= place.first_column &&
                   screen.cursor_column <= place.first_column + place.field->capacity,
               "a prompt waits with the cursor at (%u, %u), outside its field", unsigned{screen.cursor_row},
               unsigned{screen.cursor_column});
}

void check_key_wait() {
    check_fields();
    check_view_bounds();
    if (tracker.in_prompt) {
        check_prompt_screen();
        return;
    }
    check_main_loop_screen();
    check_command_effect();
    if (tracker.last_command == scan_print) check_print_calls();
    tracker.top_before = view.top_line;
    tracker.column_before = view.column_offset;
    tracker.last_command = 0;
}

void note_key(Key key) {
    if (tracker.in_prompt) {
        if (key.character == char_esc || key.character == char_enter) {
            tracker.in_prompt = false;
            if (tracker.prompt_scan == scan_print) {
                tracker.print_entered = key.character == char_enter;
                std::memcpy(tracker.print_name, print_field.buffer, 64);
                tracker.print_name[64] = 0;
                if (!tracker.print_entered) tracker.print_name[0] = 0;
            }
        }
        return;
    }
    if (!is_command(key.scan)) return;
    tracker.last_command = key.scan;
    if (key.scan == scan_print || key.scan == scan_find || key.scan == scan_line) {
        tracker.in_prompt = true;
        tracker.prompt_scan = key.scan;
        if (key.scan == scan_print) reset_recording_dos(outcome, on_console);
    }
}

// Splits the input into the document's lines and the key script.
Lines read_input(const uint8_t* data, size_t size, size_t& used) {
    Lines lines(1);
    // Room for the header, the first line's CR LF and the first two entries.
    size_t budget = segment_end - 12;
    size_t i = 0;
    auto add = [&](uint8_t byte, size_t times) {
        times = std::min(times, budget);
        lines.back().insert(lines.back().end(), times, byte);
        budget -= times;
    };
    for (; i < size && data[i] != 0x00 && budget > 0; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0x0A) {
            if (budget < 4) break;
            lines.emplace_back();
            budget -= 4;  // CR LF and one more entry
        } else if (byte == 0x01 && i + 1 < size) {
            const uint8_t k = data[++i];
            if (k <= 1) {
                add(k, 1);
            } else if (!lines.back().empty()) {
                add(lines.back().back(), size_t{k} * k);
            }
        } else if (byte != 0x0D) {
            add(byte, 1);
        }
    }
    // A last line left empty by a final line feed is no line of its own.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    used = std::min(size, i + 1);
    return lines;
}

std::vector<Key> read_keys(const uint8_t* data, size_t size) {
    std::vector<Key> keys;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] >= 0xF0 && i + 2 < size) {
            keys.push_back(Key{data[i + 1], data[i + 2]});
            i += 2;
        } else {
            keys.push_back(key_table[data[i] % key_table_size]);
        }
    }
    return keys;
}

void check_quit_screen() {
    FUZZ_CHECK(screen.cursor_row == 23 && screen.cursor_column == 0,
               "quitting leaves the cursor at (%u, %u)", unsigned{screen.cursor_row},
               unsigned{screen.cursor_column});
    for (int column = 0; column < screen_columns; ++column) {
        const Cell cell = screen.cells[24][column];
        FUZZ_CHECK(cell.character == ' ' && cell.attr == 0x07, "quitting leaves the status row uncleared");
    }
}
}  // namespace

const uint8_t* banner() {
    return test_banner;
}

Key read_key() {
    check_key_wait();
    Key key{scan_esc, char_esc};
    if (script.next < script.keys.size()) {
        key = script.keys[script.next++];
    } else {
        // Past the script, Esc leaves a prompt and then quits.
        FUZZ_CHECK(++script.escapes_after_end <= 2, "the viewer does not end on Esc");
    }
    note_key(key);
    return key;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const uint8_t choice = flags & 3;
    outcome = choice == 1 ? PrintOutcome::only_open_succeeds
              : choice == 2 ? PrintOutcome::both_fail
                            : PrintOutcome::create_succeeds;
    on_console = (flags & 4) != 0;
    const uint32_t base_word = static_cast<uint32_t>(data[1] | (data[2] << 8));

    size_t used = 0;
    const Lines lines = read_input(data + 3, size - 3, used);
    const size_t bytes = image_size(lines);
    const uint16_t base = static_cast<uint16_t>(base_word % (segment_end - bytes + 1));
    ExactImage image(lay_out_image(lines, base));
    longest_line = 0;
    for (const auto& line : lines) longest_line = std::max(longest_line, line.size());

    script = Script{};
    script.keys = read_keys(data + 3 + used, size - 3 - used);
    tracker = Tracker{};
    for (int i = 0; i < 80; ++i) test_banner[i] = static_cast<uint8_t>(i % 3 == 0 ? 0xCD : 'a' + i % 26);
    reset_recording_dos(outcome, on_console);

    bind_document(image.data());
    reset_viewer_state();
    reset_screen();
    run_viewer();
    check_quit_screen();
    FUZZ_CHECK(dos_calls().open_handles == 0, "a handle is left open at the end");
    return 0;
}
