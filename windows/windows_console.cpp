// The console services act on the screen model; at each key wait the
// changes reach the console through the console API: scrolls of the page
// with ScrollConsoleScreenBuffer (its fill cell the scroll's blank), the
// changed cells with WriteConsoleOutputW in as few rectangles as they
// take, the cursor with SetConsoleCursorPosition. Each call is a round
// trip to the console host, so a frame is a handful of calls.
#include "windows/windows_console.h"

#include <windows.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/screen_diff.h"
#include "console/screen_model.h"
#include "windows/windows_keys.h"

namespace {
HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
// The console as it was found.
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
CONSOLE_CURSOR_INFO saved_cursor{};
WORD saved_attributes = 0x07;
volatile LONG saved = 0;
volatile LONG restored = 0;
// Where the screen's cell (0, 0) lies in the screen buffer.
SHORT origin_left = 0;
SHORT origin_top = 0;

// What the console shows, cell by cell, and whether it is known at all;
// its top row is the first screen row the window shows: 0, or 1 on a
// window of 24 rows, which shows rows 1-24 (the banner is left out; the
// screen stays 80x25).
ScreenShadow shown;
CHAR_INFO frame[screen_rows][screen_columns];
bool cursor_known = false;
CursorPos shown_cursor{};
// A key event reported with a repeat count gives the key that many times.
Key repeated_key{};
WORD repeats_left = 0;
// The input records read in one call and not yet taken.
constexpr DWORD record_capacity = 128;
INPUT_RECORD records[record_capacity];
DWORD records_read = 0;
DWORD records_taken = 0;

SHORT to_short(int value) {
    return static_cast<SHORT>(value);
}

CHAR_INFO char_info(Cell cell) {
    CHAR_INFO info;
    // Byte 0 shows as a blank on the PC screen.
    info.Char.UnicodeChar = cell.character == 0 ? L' ' : static_cast<WCHAR>(cp437_to_unicode(cell.character));
    // The attribute byte is the console's: bits 0-3 the foreground, 4-6
    // the background and bit 7 the bright background (the console has no
    // blink).
    info.Attributes = cell.attr;
    return info;
}

// Makes one scroll of the model's log on the console; the shadow follows.
void apply_scroll(const ScrollRecord& s) {
    SMALL_RECT source;
    SMALL_RECT clip = {to_short(origin_left + s.left), to_short(origin_top + s.top),
                       to_short(origin_left + s.right), to_short(origin_top + s.bottom)};
    COORD destination;
    if (s.up) {
        source = {clip.Left, to_short(clip.Top + s.count), clip.Right, clip.Bottom};
        destination = {clip.Left, clip.Top};
    } else {
        source = {clip.Left, clip.Top, clip.Right, to_short(clip.Bottom - s.count)};
        destination = {clip.Left, to_short(clip.Top + s.count)};
    }
    // The fill is the blank the model put in the freed rows.
    int freed = s.up ? s.bottom : s.top;
    CHAR_INFO fill = char_info(screen.cells[freed][s.left]);
    fill.Char.UnicodeChar = L' ';
    if (!ScrollConsoleScreenBufferW(output, &source, &clip, destination, &fill)) {
        shown.known = false;
        return;
    }
    follow_scroll(shown, s, Cell{' ', static_cast<uint8_t>(fill.Attributes)});
}

// Writes the rows first..last, columns left..right of the model.
void write_rectangle(int first, int last, int left, int right) {
    for (int row = first; row <= last; ++row) {
        for (int column = left; column <= right; ++column) {
            frame[row][column] = char_info(screen.cells[row][column]);
            shown.cells[row][column] = screen.cells[row][column];
        }
    }
    SMALL_RECT region = {to_short(origin_left + left), to_short(origin_top + first),
                         to_short(origin_left + right), to_short(origin_top + last)};
    COORD size = {screen_columns, screen_rows};
    COORD from = {to_short(left), to_short(first)};
    if (!WriteConsoleOutputW(output, &frame[0][0], size, from, &region)) shown.known = false;
}

// The changed runs of the rows the window shows as bands of consecutive
// changed rows, each written as the rectangle spanning its runs.
void write_changes() {
    int band_first = -1, band_left = 0, band_right = 0;
    for (int row = shown.top_row; row <= screen_rows; ++row) {
        int left = -1, right = -1;
        CellRun runs[most_runs_in_row];
        int count = row < screen_rows ? changed_runs(shown, screen, row, same_cells, runs) : 0;
        if (count > 0) {
            left = runs[0].column;
            right = runs[count - 1].column + runs[count - 1].length - 1;
        }
        if (left >= 0) {
            if (band_first < 0) {
                band_first = row;
                band_left = left;
                band_right = right;
            } else {
                if (left < band_left) band_left = left;
                if (right > band_right) band_right = right;
            }
        } else if (band_first >= 0) {
            write_rectangle(band_first, row - 1, band_left, band_right);
            band_first = -1;
        }
    }
}

void put_cursor_back() {
    SetConsoleCursorInfo(output, &saved_cursor);
}

// Ctrl+C as the key event a console with processed input off gives for it.
void queue_ctrl_c() {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    k.bKeyDown = TRUE;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = 'C';
    k.wVirtualScanCode = 0x2E;
    k.uChar.UnicodeChar = 0x03;
    k.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written;
    WriteConsoleInputW(input, &record, 1, &written);
}

BOOL WINAPI on_control_event(DWORD event) {
    // With processed input off Ctrl+C is a key. A Ctrl+C event comes all
    // the same when it is sent from outside, and under Wine when it is
    // typed on the terminal: it becomes the key.
    if (event == CTRL_C_EVENT) {
        queue_ctrl_c();
        return TRUE;
    }
    // Ctrl+Break, the window closed, a log-off or shut-down: the screen
    // stays as it is, the console gets its state back and the viewer ends.
    close_windows_console();
    ExitProcess(STATUS_CONTROL_C_EXIT);
    return TRUE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    close_windows_console();
    return EXCEPTION_CONTINUE_SEARCH;
}

int window_columns(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return info.srWindow.Right - info.srWindow.Left + 1;
}

int window_rows(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return info.srWindow.Bottom - info.srWindow.Top + 1;
}

// Whether the window shows the whole screen.
bool window_shows_all(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return window_columns(info) >= screen_columns && window_rows(info) >= screen_rows;
}

// Whether the window shows at least rows 1-24 of the screen.
bool window_fits(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return window_columns(info) >= screen_columns && window_rows(info) >= screen_rows - 1;
}

// Makes the buffer and the window at least 80x25 where the console lets
// it; true when the window then shows at least rows 1-24 of the screen.
bool make_window_fit(CONSOLE_SCREEN_BUFFER_INFO& info) {
    if (window_shows_all(info)) return true;
    // The largest window the screen (or, under Wine, the terminal) can show.
    COORD largest = GetLargestConsoleWindowSize(output);
    if (largest.X >= screen_columns && largest.Y >= screen_rows) {
        COORD buffer = info.dwSize;
        if (buffer.X < screen_columns) buffer.X = screen_columns;
        if (buffer.Y < screen_rows) buffer.Y = screen_rows;
        SetConsoleScreenBufferSize(output, buffer);
        SMALL_RECT window = {0, 0, screen_columns - 1, screen_rows - 1};
        SetConsoleWindowInfo(output, TRUE, &window);
        if (!GetConsoleScreenBufferInfo(output, &info)) return false;
    }
    return window_fits(info);
}

// Places the screen in the window: its cell (0, 0) at the window's
// top-left, or row 1 there on a window of 24 rows.
void place_screen(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    forget_shadow(shown, window_rows(info) < screen_rows ? 1 : 0);
    origin_left = info.srWindow.Left;
    origin_top = to_short(info.srWindow.Top - shown.top_row);
}

HANDLE open_console_handle(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// The window was resized: the screen is drawn again in full, once the
// window shows it all.
bool take_window() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info) || !window_fits(info)) return false;
    place_screen(info);
    cursor_known = false;
    return true;
}
bool window_shows_screen = true;

char* copy_text(char* to, const char* text) {
    while (*text != 0) *to++ = *text++;
    *to = 0;
    return to;
}

char* copy_number(char* to, int value) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 8);
    while (n > 0) *to++ = digits[--n];
    *to = 0;
    return to;
}
}  // namespace

void write_error(const char* text) {
    DWORD length = 0;
    while (text[length] != 0) ++length;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written;
    if (error == nullptr || error == INVALID_HANDLE_VALUE || !WriteFile(error, text, length, &written, nullptr)) {
        if (output != INVALID_HANDLE_VALUE) WriteConsoleA(output, text, length, &written, nullptr);
    }
}

bool output_is_console() {
    HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    return standard != nullptr && standard != INVALID_HANDLE_VALUE &&
           GetFileType(standard) == FILE_TYPE_CHAR && GetConsoleMode(standard, &mode);
}

namespace {
// Whether the program runs under Wine: its ntdll says so.
bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether standard input is the console itself.
bool input_is_console() {
    HANDLE standard = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    return standard != nullptr && standard != INVALID_HANDLE_VALUE && GetConsoleMode(standard, &mode);
}

// Opens the console's input and screen and takes their modes; false, with
// a message written, when there is no console to read and show.
bool open_windows_console_handles() {
    // The keys are read from the console (CONIN$) whatever standard input
    // is. Wine's console host on a terminal reads the terminal only when
    // it is its standard input: with standard input redirected the console
    // gets no keys and the terminal stays in its line mode.
    if (under_wine() && !input_is_console()) {
        write_error("the viewer reads its keys from the console, and under Wine the console reads "
                    "the terminal only when it is standard input: run it without redirecting "
                    "standard input\r\n");
        return false;
    }
    input = open_console_handle(L"CONIN$");
    output = open_console_handle(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input, &saved_input_mode) || !GetConsoleMode(output, &saved_output_mode) ||
        !GetConsoleScreenBufferInfo(output, &info)) {
        write_error("the viewer needs a console window to show the document in\r\n");
        return false;
    }
    return true;
}
}  // namespace

bool open_windows_console() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!open_windows_console_handles() || !GetConsoleScreenBufferInfo(output, &info)) return false;
    if (!make_window_fit(info)) {
        char text[80];
        char* at = copy_text(text, "the console window is ");
        at = copy_number(at, info.srWindow.Right - info.srWindow.Left + 1);
        *at++ = 'x';
        at = copy_number(at, info.srWindow.Bottom - info.srWindow.Top + 1);
        at = copy_text(at, " cells; the viewer needs at least ");
        at = copy_number(at, screen_columns);
        *at++ = 'x';
        at = copy_number(at, screen_rows - 1);
        copy_text(at, "\r\n");
        write_error(text);
        return false;
    }
    GetConsoleCursorInfo(output, &saved_cursor);
    saved_attributes = info.wAttributes;
    place_screen(info);
    InterlockedExchange(&saved, 1);
    SetConsoleCtrlHandler(on_control_event, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    // Keys as key events: no line editing, no echo, Ctrl+C a key; window
    // size changes reported.
    SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                              (saved_input_mode & ENABLE_QUICK_EDIT_MODE));
    CONSOLE_CURSOR_INFO visible = saved_cursor;
    visible.bVisible = TRUE;
    if (visible.dwSize == 0) visible.dwSize = 25;
    SetConsoleCursorInfo(output, &visible);
    return true;
}

void update_windows_console() {
    if (!window_shows_screen) return;
    if (shown.known && scrolls_can_be_followed(shown, screen)) {
        for (int i = 0; i < screen.scroll_count && shown.known; ++i) apply_scroll(screen.scroll_log[i]);
    }
    take_scroll_log(screen);
    write_changes();
    shown.known = true;
    CursorPos cursor = get_cursor();
    if (cursor.row < shown.top_row) cursor.row = shown.top_row;
    if (!cursor_known || cursor.row != shown_cursor.row || cursor.column != shown_cursor.column) {
        COORD at = {to_short(origin_left + cursor.column), to_short(origin_top + cursor.row)};
        cursor_known = SetConsoleCursorPosition(output, at) != 0;
        shown_cursor = cursor;
    }
}

void forget_console_cells() {
    shown.known = false;
    cursor_known = false;
}

void close_windows_console() {
    if (saved == 0 || InterlockedExchange(&restored, 1) != 0) return;
    SetConsoleMode(input, saved_input_mode);
    SetConsoleMode(output, saved_output_mode);
    put_cursor_back();
    SetConsoleTextAttribute(output, saved_attributes);
}

namespace {
// The next input record: one of those read before, or, when none is left,
// the screen brought up to date and every record waiting read in one call.
// Keys that wait behind others are taken without a frame between them.
const INPUT_RECORD& next_record() {
    while (records_taken == records_read) {
        update_windows_console();
        records_taken = 0;
        records_read = 0;
        if (!ReadConsoleInputW(input, records, record_capacity, &records_read)) {
            // The console is gone: nothing more can be read or shown.
            close_windows_console();
            ExitProcess(1);
        }
    }
    return records[records_taken++];
}
}  // namespace

Key read_key() {
    if (repeats_left > 0) {
        --repeats_left;
        return repeated_key;
    }
    for (;;) {
        const INPUT_RECORD& record = next_record();
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            window_shows_screen = take_window();
            continue;
        }
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
        const ConsoleKeyPress event = {k.wVirtualKeyCode, k.wVirtualScanCode,
                                       static_cast<uint16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
        KeyTranslation t = k.bKeyDown ? translate_key_press(event) : translate_key_release(event);
        if (!t.has_key) continue;
        if (k.wRepeatCount > 1) {
            repeated_key = t.key;
            repeats_left = static_cast<WORD>(k.wRepeatCount - 1);
        }
        return t.key;
    }
}
