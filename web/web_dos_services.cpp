// The operating system services that print uses, in a browser. The prompt
// goes through the screen model's teletype. A file name becomes a download
// of what was written, under that name; LPT1, LPT2 and PRN (any case, an
// optional trailing colon) give the browser's print dialog. A name that no
// download can carry unchanged is refused, as a file that cannot be made.
#include "console/console.h"
#include "console/dos_services.h"
#include "web/web_exports.h"

// The page's side: open gives a handle or -1; close hands the output over.
PAGINA_IMPORT("open_output") int32_t web_open_output(const char* name, uint32_t length, int32_t printer);
PAGINA_IMPORT("write_output") void web_write_output(int32_t handle, const uint8_t* bytes, uint32_t count);
PAGINA_IMPORT("close_output") void web_close_output(int32_t handle);

namespace {
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

uint32_t length_of(const char* name) {
    uint32_t length = 0;
    while (name[length] != 0) ++length;
    return length;
}

// Whether the first `length` bytes of name spell `word`, in any case.
bool spells(const char* name, uint32_t length, const char* word) {
    uint32_t i = 0;
    for (; i < length && word[i] != 0; ++i) {
        if (upper(name[i]) != word[i]) return false;
    }
    return i == length && word[i] == 0;
}

// 1 for LPT1 and PRN, 2 for LPT2, 0 for any other name.
int32_t printer_number(const char* name, uint32_t length) {
    if (length > 0 && name[length - 1] == ':') --length;
    if (spells(name, length, "LPT1") || spells(name, length, "PRN")) return 1;
    if (spells(name, length, "LPT2")) return 2;
    return 0;
}

// The device names that systems keep for themselves, with or without an
// extension: a download cannot be saved under them.
bool is_device_name(const char* name, uint32_t length) {
    uint32_t stem = 0;
    while (stem < length && name[stem] != '.') ++stem;
    if (spells(name, stem, "CON") || spells(name, stem, "AUX") || spells(name, stem, "NUL") ||
        spells(name, stem, "PRN")) {
        return true;
    }
    if (stem == 4 && name[3] >= '1' && name[3] <= '9') {
        return spells(name, 3, "COM") || spells(name, 3, "LPT");
    }
    return false;
}

// A name a browser saves as it stands: no path, no control byte, none of
// the characters file systems refuse, no leading or trailing dot or space.
bool is_download_name(const char* name, uint32_t length) {
    if (length == 0) return false;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(name[i]);
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
                return false;
            default:
                break;
        }
    }
    char first = name[0];
    char last = name[length - 1];
    if (first == '.' || first == ' ' || last == '.' || last == ' ') return false;
    return !is_device_name(name, length);
}

int16_t open_output(const char* name) {
    uint32_t length = length_of(name);
    int32_t printer = printer_number(name, length);
    if (printer == 0 && !is_download_name(name, length)) return no_handle;
    int32_t handle = web_open_output(name, length, printer);
    return handle < 0 || handle > 0x7FFF ? no_handle : static_cast<int16_t>(handle);
}
}  // namespace

void dos_write_string(const char* text) {
    for (; *text != '$'; ++text) teletype(static_cast<uint8_t>(*text));
}

int16_t dos_create(const char* name) {
    return open_output(name);
}

int16_t dos_open(const char* name) {
    return open_output(name);
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    web_write_output(handle, bytes, count);
}

void dos_close(int16_t handle) {
    web_close_output(handle);
}
