// The five DOS services of printing on Windows. Names are code page 437
// bytes, turned into UTF-16 by the one glyph table; files are made and
// opened with CreateFileW, and the DOS device names (LPT1, LPT2, PRN, ...)
// are opened as the devices Windows itself maps them to. A print to a
// file (new, or an existing disk file) is written into a copy beside it,
// which takes the file's place, with the file's attributes, only once the
// whole text is in it, or where no copy can take its place, into the file
// itself once room for the whole text is reserved: a print that fails (a
// full disk) leaves the file as it was and nothing behind. A read-only
// file is not printed. Devices are written directly. The write-string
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

// A print to a disk file. Its text is gathered as it is written and put
// in place at close: through a copy beside the file, which takes the
// file's place (and its attributes) only once the whole text is in it;
// or, where no copy can take its place (a folder that takes no new files,
// a name too long for a copy's, a replacement refused), in the
// file itself, only once room for the whole text is reserved, and with
// the bytes it overwrote put back if a write still fails. Either way a
// print leaves the whole text in the file or the file as it was, and
// nothing else. One at a time. Constant-initialised: there is no runtime
// to run constructors.
enum class Way : uint8_t { copy, in_place, failed };
struct FilePrint {
    int16_t handle = no_handle;
    Way way = Way::failed;
    bool ends_with_text = true;  // in place: cut after the text (create, not open)
    bool made_here = false;      // in place: made by this print, deleted if it fails
    bool overflowed = false;     // more text than the gathering holds
    bool exists = false;
    DWORD attributes = 0;
    DWORD length = 0;
    wchar_t target[MAX_PATH + 1] = {};
    wchar_t copy[MAX_PATH + 16] = {};
};
constinit FilePrint file_print;
constexpr DWORD largest_text = 65536;
uint8_t gathered[largest_text];
// What a print in place writes over, to be put back if it fails.
uint8_t overwritten[largest_text];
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
    for (int i = 0; i < length; ++i) file_print.copy[i] = wide_name[i];
    const wchar_t* suffix = L".pagina-";
    int at = length;
    while (*suffix != 0) file_print.copy[at++] = *suffix++;
    const unsigned number = (GetTickCount() + copy_number++) & 0xFFFF;
    for (int shift = 12; shift >= 0; shift -= 4) {
        file_print.copy[at++] = static_cast<wchar_t>(L"0123456789abcdef"[(number >> shift) & 0xF]);
    }
    file_print.copy[at] = 0;
}

// Makes the copy beside the file of wide_name (length wide characters);
// INVALID_HANDLE_VALUE with the error set when none can be made.
HANDLE create_copy(int length) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        name_copy(length);
        HANDLE copy = CreateFileW(file_print.copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (copy != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return copy;
    }
    return INVALID_HANDLE_VALUE;
}

// Opens a file to print into in place: for reading too where it may, so
// that what the print overwrites can be put back.
HANDLE open_in_place(const wchar_t* name, DWORD disposition) {
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return file;
}

// Starts gathering the print whose handle is file.
int16_t start_print(HANDLE file, Way way) {
    file_print.handle = keep(file);
    file_print.way = way;
    file_print.length = 0;
    file_print.overflowed = false;
    if (file_print.handle == no_handle && way == Way::copy) DeleteFileW(file_print.copy);
    return file_print.handle;
}

// A print in place into the file of wide_name (length wide characters),
// which exists, or else is made for it.
int16_t start_in_place(int length, bool ends_with_text) {
    for (int i = 0; i <= length; ++i) file_print.target[i] = wide_name[i];
    file_print.made_here = !file_print.exists;
    file_print.ends_with_text = ends_with_text;
    HANDLE file = open_in_place(file_print.target, file_print.exists ? OPEN_EXISTING : CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) return no_handle;
    return start_print(file, Way::in_place);
}

bool write_all(HANDLE file, const uint8_t* bytes, DWORD count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, count, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool seek(HANDLE file, LONGLONG offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

// Reads count bytes from the start; false when it cannot.
bool read_start(HANDLE file, uint8_t* bytes, DWORD count) {
    if (!seek(file, 0)) return false;
    while (count > 0) {
        DWORD read = 0;
        if (!ReadFile(file, bytes, count, &read, nullptr) || read == 0) return false;
        bytes += read;
        count -= read;
    }
    return true;
}

// Cuts or extends the file to length bytes.
bool set_length(HANDLE file, LONGLONG length) {
    return seek(file, length) && SetEndOfFile(file) != 0;
}

// Room for the file to grow from its end to length bytes, taken by
// writing zeros there: the old bytes are not touched, and once the room is
// the file's, writing the text over it needs no more. (Wine has no other
// way to reserve it: asking for an allocation size is not implemented.)
const uint8_t zeros[4096] = {};
bool reserve(HANDLE file, LONGLONG end, DWORD length) {
    if (!seek(file, end)) return false;
    for (LONGLONG at = end; at < length;) {
        const DWORD count = length - at < static_cast<LONGLONG>(sizeof zeros) ? static_cast<DWORD>(length - at)
                                                                               : static_cast<DWORD>(sizeof zeros);
        if (!write_all(file, zeros, count)) return false;
        at += count;
    }
    return true;
}

// Writes the gathered text into the open file in place. Room for the
// whole text is reserved first, and nothing is written without it. If a
// write still fails, the bytes it overwrote and the old length are put
// back. False when the file is as it was.
bool write_in_place(HANDLE file, bool ends_with_text) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return false;
    const DWORD length = file_print.length;
    const DWORD kept = size.QuadPart < length ? static_cast<DWORD>(size.QuadPart) : length;
    // A file the viewer may write but not read: its bytes cannot be kept,
    // only the room reserved.
    const bool can_put_back = read_start(file, overwritten, kept);
    if (length > size.QuadPart && !reserve(file, size.QuadPart, length)) {
        set_length(file, size.QuadPart);
        return false;
    }
    // The text is on the disk before the old bytes after it are cut off,
    // so that a failure up to then can still put everything back.
    bool whole = seek(file, 0) && write_all(file, gathered, length) && FlushFileBuffers(file);
    if (whole && ends_with_text && size.QuadPart > length) {
        whole = set_length(file, length);
        if (whole) FlushFileBuffers(file);
    }
    if (whole) return true;
    if (can_put_back && seek(file, 0)) write_all(file, overwritten, kept);
    set_length(file, size.QuadPart);
    FlushFileBuffers(file);
    return false;
}

// Writes the gathered text into the copy and puts the copy in the file's
// place. Where the replacement is refused though the file may be written,
// the text goes into the file itself instead.
void finish_copy(HANDLE copy) {
    bool whole = !file_print.overflowed && write_all(copy, gathered, file_print.length) && FlushFileBuffers(copy);
    CloseHandle(copy);
    if (whole && MoveFileExW(file_print.copy, file_print.target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (file_print.exists) SetFileAttributesW(file_print.target, file_print.attributes);
        return;
    }
    // Refused: no right to delete the file, or another program holds it
    // open without sharing its deletion (under Wine: a file mounted over
    // another gives a lock violation).
    const DWORD refused = GetLastError();
    DeleteFileW(file_print.copy);
    const bool may_write_instead = refused == ERROR_ACCESS_DENIED || refused == ERROR_SHARING_VIOLATION ||
                                   refused == ERROR_LOCK_VIOLATION;
    if (!whole || !may_write_instead || !file_print.exists) return;
    HANDLE file = open_in_place(file_print.target, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return;
    write_in_place(file, true);
    CloseHandle(file);
}

void finish_in_place(HANDLE file) {
    const bool whole = !file_print.overflowed && write_in_place(file, file_print.ends_with_text);
    CloseHandle(file);
    if (!whole && file_print.made_here) DeleteFileW(file_print.target);
}

// Ends the print: the whole text in place, or the file as it was.
void finish_print(HANDLE file) {
    file_print.handle = no_handle;
    switch (file_print.way) {
        case Way::copy:
            finish_copy(file);
            break;
        case Way::in_place:
            finish_in_place(file);
            break;
        case Way::failed:
            CloseHandle(file);
            break;
    }
}

// Notes the attributes of the file of wide_name, if it exists.
void note_file() {
    file_print.attributes = GetFileAttributesW(wide_name);
    file_print.exists = file_print.attributes != INVALID_FILE_ATTRIBUTES;
}

bool is_read_only() {
    return file_print.exists && (file_print.attributes & FILE_ATTRIBUTE_READONLY) != 0;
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
        file_print.handle != no_handle || !is_disk_file_or_absent()) {
        return keep(open_name(name, GENERIC_WRITE, CREATE_ALWAYS));
    }
    note_file();
    if (is_read_only()) return no_handle;  // not printed over, as DOS refuses it
    for (int i = 0; i <= length; ++i) file_print.target[i] = wide_name[i];
    HANDLE copy = create_copy(length);
    if (copy != INVALID_HANDLE_VALUE) return start_print(copy, Way::copy);
    switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:  // a folder that takes no new files
            return file_print.exists ? start_in_place(length, true) : no_handle;
        case ERROR_FILENAME_EXCED_RANGE:
            return start_in_place(length, true);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return no_handle;
        default:  // no room for the copy: the print fails, the file kept
            return start_print(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
                               Way::failed);
    }
}

// Open writes over the start of an existing disk file, in place, and
// keeps the rest; a device is opened as it stands.
int16_t dos_open(const char* name) {
    int length = 0;
    if (widen(name, length) && !is_device_name(reinterpret_cast<const uint8_t*>(name), length) &&
        !is_device_path(wide_name) && file_print.handle == no_handle && is_disk_file_or_absent()) {
        note_file();
        if (!file_print.exists || is_read_only()) return no_handle;
        return start_in_place(length, false);
    }
    HANDLE handle = open_name(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) handle = open_name(name, GENERIC_WRITE, OPEN_EXISTING);
    return keep(handle);
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return;
    if (handle == file_print.handle) {
        if (count > largest_text - file_print.length) {
            file_print.overflowed = true;
            return;
        }
        for (uint16_t i = 0; i < count; ++i) gathered[file_print.length + i] = bytes[i];
        file_print.length += count;
        return;
    }
    // Text for the console itself (CON, a character device opened for
    // writing only, whose console mode cannot be read) lands behind the
    // screen model: after a print to any character device the next frame
    // writes every cell.
    if (GetFileType(file) == FILE_TYPE_CHAR) forget_console_cells();
    write_all(file, bytes, count);
}

void dos_close(int16_t handle) {
    HANDLE file = handle_of(handle);
    if (file == INVALID_HANDLE_VALUE) return;
    handles[handle] = INVALID_HANDLE_VALUE;
    if (handle == file_print.handle) {
        finish_print(file);
        return;
    }
    CloseHandle(file);
}
