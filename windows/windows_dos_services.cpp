// The five DOS services of printing on Windows. Names are code page 437
// bytes, turned into UTF-16 by the one glyph table; files are made and
// opened with CreateFileW, and the DOS device names (LPT1, LPT2, PRN, ...)
// are opened as the devices Windows itself maps them to. A print to a
// file (new, or an existing disk file) is written into a copy beside it,
// which takes the file's place, with the file's attributes, only once the
// whole text is in it: a print that fails (a full disk) leaves the file as
// it was and no copy behind. Devices are written directly. The write-string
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

// The print being written into a copy beside its file (one at a time).
// Constant-initialised: there is no runtime to run constructors.
struct Replacement {
    int16_t handle = no_handle;
    bool failed = false;      // a write or the flush failed: the copy is dropped
    bool made = false;        // false: no room for a copy, the handle writes to NUL
    bool exists = false;
    DWORD attributes = 0;
    wchar_t target[MAX_PATH + 1] = {};
    wchar_t copy[MAX_PATH + 16] = {};
};
constinit Replacement replacement;
unsigned copy_number = 0;

HANDLE handle_of(int16_t handle) {
    return handle >= 0 && handle < handle_capacity ? handles[handle] : INVALID_HANDLE_VALUE;
}

// "\\.\NAME": a device by its Windows name.
bool is_device_path(const wchar_t* name) {
    return name[0] == L'\\' && name[1] == L'\\' && name[2] == L'.' && name[3] == L'\\';
}

// Whether wide_name is a disk file or nothing yet (then a copy can stand
// in for it), rather than a device, a pipe or a folder.
bool is_disk_file_or_absent() {
    const DWORD attributes = GetFileAttributesW(wide_name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    HANDLE file = CreateFileW(wide_name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

// The copy's name: the file's with ".pagina-" and four hex digits.
void name_copy(int length) {
    for (int i = 0; i < length; ++i) replacement.copy[i] = wide_name[i];
    const wchar_t* suffix = L".pagina-";
    int at = length;
    while (*suffix != 0) replacement.copy[at++] = *suffix++;
    const unsigned number = (GetTickCount() + copy_number++) & 0xFFFF;
    for (int shift = 12; shift >= 0; shift -= 4) {
        replacement.copy[at++] = static_cast<wchar_t>(L"0123456789abcdef"[(number >> shift) & 0xF]);
    }
    replacement.copy[at] = 0;
}

// Starts a print into a copy beside the file of wide_name (length wide
// characters); INVALID_HANDLE_VALUE with the error set when none can be
// made.
HANDLE create_copy(int length) {
    for (int i = 0; i <= length; ++i) replacement.target[i] = wide_name[i];
    replacement.attributes = GetFileAttributesW(wide_name);
    replacement.exists = replacement.attributes != INVALID_FILE_ATTRIBUTES;
    for (int attempt = 0; attempt < 8; ++attempt) {
        name_copy(length);
        HANDLE copy = CreateFileW(replacement.copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (copy != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return copy;
    }
    return INVALID_HANDLE_VALUE;
}

// Ends the print into a copy: a whole copy takes the file's place (and its
// attributes), any other is deleted.
void finish_copy(HANDLE file) {
    bool whole = !replacement.failed && FlushFileBuffers(file);
    CloseHandle(file);
    replacement.handle = no_handle;
    if (!replacement.made) return;
    if (whole && MoveFileExW(replacement.copy, replacement.target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (replacement.exists) SetFileAttributesW(replacement.target, replacement.attributes);
        return;
    }
    DeleteFileW(replacement.copy);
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
    int length = 0;
    if (!widen(name, length)) return no_handle;
    if (is_device_name(reinterpret_cast<const uint8_t*>(name), length) || is_device_path(wide_name) ||
        replacement.handle != no_handle || !is_disk_file_or_absent()) {
        return keep(open_name(name, GENERIC_WRITE, CREATE_ALWAYS));
    }
    HANDLE copy = create_copy(length);
    replacement.made = copy != INVALID_HANDLE_VALUE;
    replacement.failed = false;
    if (!replacement.made) {
        switch (GetLastError()) {
            case ERROR_ACCESS_DENIED:  // a folder that takes no new files
            case ERROR_FILENAME_EXCED_RANGE:
                return keep(open_name(name, GENERIC_WRITE, CREATE_ALWAYS));
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_NAME:
                return no_handle;
            default:  // no room for the copy: the print fails, the file kept
                copy = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
                replacement.failed = true;
                break;
        }
    }
    replacement.handle = keep(copy);
    if (replacement.handle == no_handle && replacement.made) DeleteFileW(replacement.copy);
    return replacement.handle;
}

int16_t dos_open(const char* name) {
    HANDLE handle = open_name(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) handle = open_name(name, GENERIC_WRITE, OPEN_EXISTING);
    return keep(handle);
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return;
    // Text for the console itself (CON, a character device opened for
    // writing only, whose console mode cannot be read) lands behind the
    // screen model: after a print to any character device the next frame
    // writes every cell.
    if (GetFileType(file) == FILE_TYPE_CHAR) forget_console_cells();
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, count, &written, nullptr) || written == 0) {
            if (handle == replacement.handle) replacement.failed = true;
            return;
        }
        bytes += written;
        count = static_cast<uint16_t>(count - written);
    }
}

void dos_close(int16_t handle) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return;
    handles[handle] = INVALID_HANDLE_VALUE;
    if (handle == replacement.handle) {
        finish_copy(file);
        return;
    }
    CloseHandle(file);
}
