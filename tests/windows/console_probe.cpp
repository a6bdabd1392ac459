// Runs a viewer on this console and reports the console's state before
// and after it, so a test can see what the viewer put back. Before the
// viewer starts the console is given a state of its own (a cursor size,
// a colour, an input mode) that the viewer changes while it runs.
//
//   console_probe.exe VIEWER REPORT [CELLS]
//
// The test ends the viewer its own way (keys typed, a signal to the
// viewer's process) while the probe waits. REPORT gets one line: the
// viewer's exit code and each state as before/after in hex.
//
// With CELLS, whenever the file CELLS.request appears while the viewer
// runs, the probe reads the console window's cells (ReadConsoleOutputW,
// which holds every cell's character and attributes, where a terminal
// drawn by Wine's console host may lose a background) into CELLS, one
// line per row of 80 cells, each four hex digits of its UTF-16 character
// and two of its attribute byte, and then removes the request.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {
struct ConsoleState {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    WORD attributes = 0;
};

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

ConsoleState take_state(HANDLE in, HANDLE out) {
    ConsoleState s;
    GetConsoleMode(in, &s.input_mode);
    GetConsoleMode(out, &s.output_mode);
    GetConsoleCursorInfo(out, &s.cursor);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out, &info)) s.attributes = info.wAttributes;
    return s;
}

// Writes the window's top-left 80x25 cells into the file, through a
// temporary file so that the test never reads half of it.
void write_cells(HANDLE out, const wchar_t* path) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    static CHAR_INFO cells[25][80];
    SMALL_RECT region = {info.srWindow.Left, info.srWindow.Top, static_cast<SHORT>(info.srWindow.Left + 79),
                         static_cast<SHORT>(info.srWindow.Top + 24)};
    if (!ReadConsoleOutputW(out, &cells[0][0], COORD{80, 25}, COORD{0, 0}, &region)) return;
    wchar_t temporary[1100];
    std::swprintf(temporary, 1100, L"%ls.part", path);
    FILE* file = _wfopen(temporary, L"wb");
    if (file == nullptr) return;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            std::fprintf(file, "%04X%02X", cells[row][column].Char.UnicodeChar,
                         cells[row][column].Attributes & 0xFF);
        }
        std::fprintf(file, "\n");
    }
    std::fclose(file);
    MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING);
}

// Waits for the viewer to end, writing its cells whenever they are asked
// for.
void wait_for_viewer(HANDLE process, HANDLE out, const wchar_t* cells) {
    wchar_t request[1100];
    if (cells != nullptr) std::swprintf(request, 1100, L"%ls.request", cells);
    while (WaitForSingleObject(process, cells != nullptr ? 20 : INFINITE) == WAIT_TIMEOUT) {
        if (GetFileAttributesW(request) == INVALID_FILE_ATTRIBUTES) continue;
        write_cells(out, cells);
        DeleteFileW(request);
    }
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    HANDLE in = open_console(L"CONIN$");
    HANDLE out = open_console(L"CONOUT$");
    SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_INSERT_MODE |
                           ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE);
    CONSOLE_CURSOR_INFO cursor{37, TRUE};
    SetConsoleCursorInfo(out, &cursor);
    SetConsoleTextAttribute(out, 0x1E);
    const ConsoleState before = take_state(in, out);

    wchar_t command[1024];
    std::swprintf(command, 1024, L"\"%ls\"", argv[1]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 3;
    }
    wait_for_viewer(process.hProcess, out, argc == 4 ? argv[3] : nullptr);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    const ConsoleState after = take_state(in, out);

    FILE* report = _wfopen(argv[2], L"w");
    if (report == nullptr) return 4;
    std::fprintf(report, "exit=%lX input=%lX/%lX output=%lX/%lX cursor=%lu,%d/%lu,%d attributes=%X/%X\n", code,
                 before.input_mode, after.input_mode, before.output_mode, after.output_mode, before.cursor.dwSize,
                 before.cursor.bVisible ? 1 : 0, after.cursor.dwSize, after.cursor.bVisible ? 1 : 0,
                 before.attributes, after.attributes);
    std::fclose(report);
    return 0;
}
