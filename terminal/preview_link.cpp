#include "terminal/preview_link.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "console/pc_keys.h"
#include "state/view_state.h"

namespace {
int link_fd = -1;
int32_t told_line = -1;
// "N", the start line's digits, Enter; `next_key` counts those taken.
Key start_keys[1 + 5 + 1];
int start_key_count = 0;
int next_key = 0;

// A decimal number from 0 to `largest`, the whole text; -1 otherwise.
long read_number(const char* text, long largest) {
    if (text == nullptr || *text == 0) return -1;
    long value = 0;
    for (; *text != 0; ++text) {
        if (*text < '0' || *text > '9') return -1;
        value = value * 10 + (*text - '0');
        if (value > largest) return -1;
    }
    return value;
}

// The scan code of a digit key on the main keyboard: 1 to 9 are 02h to
// 0Ah, 0 is 0Bh.
uint8_t digit_scan(char digit) {
    return digit == '0' ? 0x0B : static_cast<uint8_t>(0x02 + (digit - '1'));
}

void queue_start_line(long line) {
    // The line prompt takes four digits.
    if (line <= 1 || line > 9999) return;
    char digits[8];
    int count = 0;
    for (long rest = line; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
    start_keys[start_key_count++] = Key{pc_key::scan_n, 'n'};
    while (count > 0) {
        char digit = digits[--count];
        start_keys[start_key_count++] = Key{digit_scan(digit), static_cast<uint8_t>(digit)};
    }
    start_keys[start_key_count++] = Key{pc_key::scan_enter, pc_key::char_enter};
}
}  // namespace

void open_preview_link() {
    queue_start_line(read_number(getenv("PAGINA_PREVIEW_LINE"), 99999));
    long fd = read_number(getenv("PAGINA_PREVIEW_FD"), 1 << 20);
    if (fd <= 2 || fcntl(static_cast<int>(fd), F_GETFD) < 0) return;
    link_fd = static_cast<int>(fd);
    // Not passed on to the print spooler, and never a wait for the builder.
    fcntl(link_fd, F_SETFD, FD_CLOEXEC);
    fcntl(link_fd, F_SETFL, fcntl(link_fd, F_GETFL) | O_NONBLOCK);
}

bool take_preview_key(Key& key) {
    if (next_key == start_key_count) return false;
    key = start_keys[next_key++];
    return true;
}

void report_preview_line() {
    if (link_fd < 0 || view.top_line == told_line) return;
    char text[8];
    int length = 0;
    char digits[8];
    int count = 0;
    for (long rest = view.top_line + 1L; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
    while (count > 0) text[length++] = digits[--count];
    text[length++] = '\n';
    // A builder that is gone or a full pipe: the report is dropped.
    if (write(link_fd, text, static_cast<size_t>(length)) == length) told_line = view.top_line;
}
