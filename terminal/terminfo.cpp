/*
 * Finds a terminal's compiled terminfo file, keeps its first 8192 bytes in one static buffer and
 * answers questions about it by index. load() fills the buffer and sets its length; the capability
 * lookups and names_contain() read that shared state, so they speak of the last name loaded. Table
 * positions are worked out afresh from the 12-byte header on each lookup and held against the
 * length read, because the file may be cut or damaged. can_place_cursor() calls load() itself
 * unless the name alone settles the answer.
 */
#include "terminal/terminfo.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace terminfo {

namespace {
// The start of the file, which holds the standard capability tables (the
// extended ones after them are not needed).
constexpr size_t description_capacity = 8192;
// Bytes past description_length may be left over from earlier reads, so no reader may go beyond
// that length.
uint8_t description[description_capacity];
size_t description_length = 0;

// Tries the folder named by the first letter, then the one named by its code, and gives the number
// of bytes read into description. 0 sends the caller on to the next folder. The folder comes with
// a length because it may be a piece of a longer list with no NUL after it. name must not be
// empty: its first byte picks the subfolder.
size_t read_description_in(const char* folder, size_t folder_length, const char* name) {
    char path[1024];
    size_t name_length = strlen(name);
    if (folder_length == 0 || folder_length + name_length + 4 > sizeof path) return 0;
    memcpy(path, folder, folder_length);
    size_t at = folder_length;
    path[at++] = '/';
    path[at++] = name[0];
    path[at++] = '/';
    memcpy(path + at, name, name_length + 1);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Some systems name the letter folders by the letter's hex code.
        static const char hex[] = "0123456789abcdef";
        // Unsigned, so a byte above 0x7F does not become a negative index; 'x' is 0x78 and gives
        // the folder 78.
        uint8_t letter = static_cast<uint8_t>(name[0]);
        char hex_path[1024];
        memcpy(hex_path, path, folder_length + 1);
        size_t h = folder_length + 1;
        hex_path[h++] = hex[letter >> 4];
        hex_path[h++] = hex[letter & 15];
        hex_path[h++] = '/';
        memcpy(hex_path + h, name, name_length + 1);
        fd = open(hex_path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
    }
    ssize_t length = read(fd, description, sizeof description);
    close(fd);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

// Walks a colon-separated list and stops at the first folder that has the name. An empty entry
// stands for the system folders: "/a::/b" tries /a, then those, then /b.
size_t read_description_in_list(const char* list, const char* name) {
    static const char* const system_folders[] = {"/etc/terminfo", "/lib/terminfo",
                                                 "/usr/share/terminfo", "/usr/lib/terminfo"};
    const char* start = list;
    for (;;) {
        const char* end = strchr(start, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - start) : strlen(start);
        size_t found = 0;
        if (length == 0) {
            for (const char* folder : system_folders) {
                found = read_description_in(folder, strlen(folder), name);
                if (found > 0) break;
            }
        } else {
            found = read_description_in(start, length, name);
        }
        if (found > 0 || end == nullptr) return found;
        start = end + 1;
    }
}

size_t read_description(const char* name) {
    const char* own = getenv("TERMINFO");
    if (own != nullptr && own[0] != 0) {
        size_t found = read_description_in(own, strlen(own), name);
        if (found > 0) return found;
    }
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != 0) {
        char folder[1024];
        int length = snprintf(folder, sizeof folder, "%s/.terminfo", home);
        // snprintf gives the length it wanted to write, so 1024 or more means a cut path, which is
        // skipped.
        if (length > 0 && static_cast<size_t>(length) < sizeof folder) {
            size_t found = read_description_in(folder, static_cast<size_t>(length), name);
            if (found > 0) return found;
        }
    }
    const char* dirs = getenv("TERMINFO_DIRS");
    // An unset variable goes in as an empty list, which is one empty entry: the system folders.
    return read_description_in_list(dirs != nullptr ? dirs : "", name);
}

// The caller checks that both bytes lie within the description.
uint16_t little_endian_word(size_t at) {
    return static_cast<uint16_t>(description[at] | (description[at + 1] << 8));
}

// Where the string table's offsets and its text start, in the 16-bit and
// the 32-bit number format; false for what is not a compiled description.
struct Layout {
    size_t offsets;
    size_t strings;
    size_t text;
    size_t text_size;
};

// Works out positions from the header's counts without holding them against the description's
// length; callers do that. With 20 name bytes, 37 booleans, 15 two-byte numbers and 414 strings,
// 12 + 20 + 37 = 69 is padded to 70, the offsets start at 70 + 30 = 100 and the text at 100 + 828
// = 928.
bool layout(Layout& out) {
    constexpr uint16_t magic_16 = 0432;
    constexpr uint16_t magic_32 = 01036;
    if (description_length < 12) return false;
    uint16_t magic = little_endian_word(0);
    if (magic != magic_16 && magic != magic_32) return false;
    // Only the numbers grow in the 32-bit format; string offsets stay two bytes wide.
    size_t number_size = magic == magic_32 ? 4 : 2;
    size_t names = little_endian_word(2);
    size_t booleans = little_endian_word(4);
    size_t numbers = little_endian_word(6);
    size_t at = 12 + names + booleans;
    if (at % 2 != 0) ++at;
    out.offsets = at + numbers * number_size;
    out.strings = little_endian_word(8);
    out.text = out.offsets + 2 * out.strings;
    out.text_size = little_endian_word(10);
    return true;
}

// Copies a string of the table without its padding; false when it runs
// past the description or does not fit.
bool copy_without_padding(size_t from, size_t end, char* out, size_t capacity) {
    size_t length = 0;
    for (size_t at = from; at < end; ++at) {
        uint8_t byte = description[at];
        if (byte == 0) {
            out[length] = 0;
            return true;
        }
        // The inner loop stops on the '>' and the outer step passes it. Padding with no '>' runs
        // to the end, so the copy fails.
        if (byte == '$' && at + 1 < end && description[at + 1] == '<') {
            while (at < end && description[at] != '>') ++at;
            continue;
        }
        // Keeps one byte for the NUL: a capacity of 2 takes one character. On failure out may hold
        // a part with no NUL, so it is of use only after true.
        if (length + 1 >= capacity) return false;
        out[length++] = static_cast<char>(byte);
    }
    return false;
}
}  // namespace

Lookup boolean_capability(int index) {
    if (index < 0 || description_length < 12) return Lookup::unknown;
    Layout table;
    if (!layout(table)) return Lookup::unknown;
    size_t names = little_endian_word(2);
    size_t booleans = little_endian_word(4);
    if (static_cast<size_t>(index) >= booleans) return Lookup::absent;
    size_t at = 12 + names + static_cast<size_t>(index);
    if (at >= description_length) return Lookup::unknown;
    // 1 set, 0 not set, -2 (0xFE) cancelled.
    return description[at] == 1 ? Lookup::present : Lookup::absent;
}

bool names_contain(const char* word) {
    if (description_length < 12 || word == nullptr || word[0] == 0) return false;
    size_t names = little_endian_word(2);
    size_t end = 12 + names;
    if (end > description_length) end = description_length;
    size_t word_length = strlen(word);
    // Matches inside a longer word too: "term" is found in "xterm".
    for (size_t at = 12; at + word_length <= end; ++at) {
        if (strncasecmp(reinterpret_cast<const char*>(description + at), word, word_length) == 0) return true;
    }
    return false;
}

bool load(const char* name) {
    // Cleared first, so after a refused or failed load the lookups find no old description.
    description_length = 0;
    if (name == nullptr || name[0] == 0) return false;
    if (strchr(name, '/') != nullptr || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    description_length = read_description(name);
    return description_length > 0;
}

Lookup string_capability(int index, char* out, size_t capacity) {
    if (capacity > 0) out[0] = 0;
    Layout table;
    if (index < 0 || capacity == 0 || !layout(table)) return Lookup::unknown;
    if (static_cast<size_t>(index) >= table.strings) return Lookup::absent;
    size_t at = table.offsets + 2 * static_cast<size_t>(index);
    if (at + 2 > description_length) return Lookup::unknown;
    // Absent (-1) and cancelled (-2) both read as a negative offset.
    int16_t offset = static_cast<int16_t>(little_endian_word(at));
    if (offset < 0) return Lookup::absent;
    size_t end = table.text + table.text_size;
    // The header may promise more text than was read; the shorter end counts.
    if (end > description_length) end = description_length;
    size_t from = table.text + static_cast<size_t>(offset);
    if (from >= end) return Lookup::unknown;
    return copy_without_padding(from, end, out, capacity) ? Lookup::present : Lookup::unknown;
}

bool can_place_cursor(const char* term) {
    if (term == nullptr || term[0] == 0) return true;
    if (strcmp(term, "dumb") == 0) return false;
    if (!load(term)) return true;
    // Only whether it is there matters here, not its text (which does not
    // fit: unknown, not absent).
    char unused[2];
    return string_capability(cursor_address, unused, sizeof unused) != Lookup::absent;
}

}  // namespace terminfo
