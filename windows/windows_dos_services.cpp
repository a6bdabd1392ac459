// The five DOS services of printing on Windows. Names are code page 437
// bytes, turned into UTF-16 by the one glyph table; files are made and
// opened with CreateFileW, and the DOS device names (LPT1, LPT2, PRN, ...)
// are opened as the devices Windows itself maps them to. The write-string
// service shows its text through the screen model while standard output is
// the console, and writes it to standard output unchanged otherwise.
#include <windows.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/dos_services.h"
#include "windows/windows_console.h"

namespace {
constexpr int handle_capacity = 4;
HANDLE handles[handle_capacity] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                                   INVALID_HANDLE_VALUE};
// The field holds at most 64 bytes; MAX_PATH leaves room for more.
wchar_t wide_name[MAX_PATH + 1];

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool same_word(const uint8_t* name, const char* word, int length) {
    for (int i = 0; i < length; ++i) {
        if (upper(name[i]) != static_cast<uint8_t>(word[i])) return false;
    }
    return true;
}

// CON, PRN, AUX, NUL, COMn and LPTn (n a digit 1-9), with an optional
// colon: names that stand for devices, not files.
bool is_device_name(const uint8_t* name, int length) {
    if (length > 0 && name[length - 1] == ':') --length;
    if (length == 3) {
        return same_word(name, "CON", 3) || same_word(name, "PRN", 3) || same_word(name, "AUX", 3) ||
               same_word(name, "NUL", 3);
    }
    if (length == 4 && name[3] >= '1' && name[3] <= '9') {
        return same_word(name, "COM", 3) || same_word(name, "LPT", 3);
    }
    return false;
}

// The name as UTF-16; false when it is empty or too long.
bool widen(const char* name, int& length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    length = 0;
    while (bytes[length] != 0) {
        if (length == MAX_PATH) return false;
        wide_name[length] = static_cast<wchar_t>(cp437_to_unicode(bytes[length]));
        ++length;
    }
    wide_name[length] = 0;
    return length > 0;
}

int16_t keep(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return no_handle;
    for (int i = 0; i < handle_capacity; ++i) {
        if (handles[i] == INVALID_HANDLE_VALUE) {
            handles[i] = handle;
            return static_cast<int16_t>(i);
        }
    }
    CloseHandle(handle);
    return no_handle;
}

HANDLE handle_of(int16_t handle) {
    return handle >= 0 && handle < handle_capacity ? handles[handle] : INVALID_HANDLE_VALUE;
}

HANDLE open_name(const char* name, DWORD access, DWORD disposition) {
    int length = 0;
    if (!widen(name, length)) return INVALID_HANDLE_VALUE;
    if (length > 0 && wide_name[length - 1] == L':' &&
        is_device_name(reinterpret_cast<const uint8_t*>(name), length)) {
        wide_name[length - 1] = 0;  // "LPT1:" is the device LPT1
    }
    if (is_device_name(reinterpret_cast<const uint8_t*>(name), length)) disposition = OPEN_EXISTING;
    return CreateFileW(wide_name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
}  // namespace

void dos_write_string(const char* text) {
    DWORD length = 0;
    while (text[length] != '$') ++length;
    if (output_is_console()) {
        for (DWORD i = 0; i < length; ++i) teletype(static_cast<uint8_t>(text[i]));
        return;
    }
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

int16_t dos_create(const char* name) {
    return keep(open_name(name, GENERIC_WRITE, CREATE_ALWAYS));
}

int16_t dos_open(const char* name) {
    HANDLE handle = open_name(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) handle = open_name(name, GENERIC_WRITE, OPEN_EXISTING);
    return keep(handle);
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return;
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, count, &written, nullptr) || written == 0) return;
        bytes += written;
        count = static_cast<uint16_t>(count - written);
    }
}

void dos_close(int16_t handle) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return;
    CloseHandle(file);
    handles[handle] = INVALID_HANDLE_VALUE;
}
