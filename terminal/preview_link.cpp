#include "terminal/preview_link.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include "viewer/viewer_core.h"

namespace {
int link_fd = -1;
int32_t told_line = -1;
// The line to start with, counted from 1; 0 when there is none (left).
long start_line = 0;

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
}  // namespace

void open_preview_link() {
    start_line = read_number(getenv("PAGINA_PREVIEW_LINE"), UINT16_MAX);
    if (start_line < 0) start_line = 0;
    long fd = read_number(getenv("PAGINA_PREVIEW_FD"), 1 << 20);
    if (fd <= 2 || fcntl(static_cast<int>(fd), F_GETFD) < 0) return;
    link_fd = static_cast<int>(fd);
    // Not passed on to the print spooler, and never a wait for the builder.
    fcntl(link_fd, F_SETFD, FD_CLOEXEC);
    fcntl(link_fd, F_SETFL, fcntl(link_fd, F_GETFL) | O_NONBLOCK);
}

void go_to_preview_line() {
    if (start_line == 0) return;
    show_line(static_cast<uint32_t>(start_line));
    start_line = 0;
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
