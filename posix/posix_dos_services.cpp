// The write-string, create, open, write and close services on POSIX. The
// printer device names LPT1, LPT2 and PRN hand the text to the system's
// print spooler, `lp`, run directly with no shell, through a pipe large
// enough for the whole text: the text is written, the pipe closed, and lp
// left to take it in its own time; it is reaped later without waiting.
// A print to a file (new, or an existing regular file) is written into a
// copy beside it, which takes the file's place only once the whole text
// is in it, or where no copy can take its place, into the file itself
// once room for the whole text is reserved: a print that fails (a full
// disk, a file-size limit) leaves the file as it was and nothing behind.
// A file the reader may not write is not printed. Devices and FIFOs are
// written directly.
#include "console/dos_services.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"
#include "posix/posix_dos_services.h"

extern char** environ;

namespace {
bool output_is_console = false;
// What goes to a terminal before and after text printed onto it.
TerminalBytes before_print_on_terminal = {"", 0};
TerminalBytes after_print_on_terminal = {"", 0};

// Handles are small integers; at most this many printer handles are open.
constexpr int max_spoolers = 4;
struct Spooler {
    // The write end of the pipe into lp's standard input, or the unnamed
    // file that holds the text until lp is started on it.
    int fd = -1;
    pid_t pid = -1;  // -1: lp not started yet (the file case)
    int number = 0;
    bool failed = false;  // the file case: the text did not all go in, lp is not started
};
Spooler spoolers[max_spoolers];

// Spoolers whose pipe is closed and which have not been reaped yet. One
// that finds no place here is not waited for at all; it ends on its own
// and is reaped by the system when the viewer has ended.
constexpr int max_running = 32;
pid_t running[max_running];
int running_count = 0;

// A print went to a terminal (the viewer's own, say /dev/tty): what it
// wrote is on the screen now.
bool printed_on_terminal = false;

// The largest text a document can hold; the pipe to lp is made at least
// this large, so the write never waits for lp to read.
constexpr int largest_text = 65536;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// "lpt1", "LPT2:", "prn": the printer number (1 or 2), or 0 for any other name.
int printer_number(const char* name) {
    char word[5] = {0, 0, 0, 0, 0};
    size_t length = strlen(name);
    if (length > 0 && name[length - 1] == ':') --length;
    if (length < 3 || length > 4) return 0;
    for (size_t i = 0; i < length; ++i) word[i] = lower(name[i]);
    if (strcmp(word, "prn") == 0 || strcmp(word, "lpt1") == 0) return 1;
    if (strcmp(word, "lpt2") == 0) return 2;
    return 0;
}

Spooler* spooler_for(int16_t handle) {
    for (Spooler& s : spoolers) {
        if (s.fd >= 0 && s.fd == handle) return &s;
    }
    return nullptr;
}

// Starts lp with its standard input read from input_fd; false when it
// cannot be started.
bool start_lp(int number, int input_fd, pid_t& pid) {
    const char* destination = number == 2 ? getenv("PAGINA_LPT2") : nullptr;
    char lp[] = "lp";
    char dash_d[] = "-d";
    char* argv[4] = {lp, nullptr, nullptr, nullptr};
    if (destination != nullptr && destination[0] != 0) {
        argv[1] = dash_d;
        argv[2] = const_cast<char*>(destination);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
    // lp's own messages ("request id is ...") must not land on the screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The viewer ignores SIGPIPE and SIGXFSZ; lp starts with them at their
    // default and with no signal blocked, as it would from a shell. It runs
    // in a session of its own: when the viewer leads its session (xterm -e,
    // ssh, a tmux pane), quitting hangs up the terminal, and the hang-up
    // must not kill a spooler still reading the text.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    int failed = posix_spawnp(&pid, "lp", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0;
}

// A file with no name, in TMPDIR or /tmp, to hold a text for lp.
int unnamed_file() {
    const char* folder = getenv("TMPDIR");
    if (folder == nullptr || folder[0] == 0) folder = "/tmp";
#ifdef O_TMPFILE
    int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    char path[4096];
    int length = snprintf(path, sizeof path, "%s/pagina-print-XXXXXX", folder);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return -1;
    int named = mkstemp(path);
    if (named < 0) return -1;
    unlink(path);
    fcntl(named, F_SETFD, FD_CLOEXEC);
    return named;
}

int pipe_capacity(int fd) {
#ifdef F_GETPIPE_SZ
    return fcntl(fd, F_GETPIPE_SZ);
#else
    (void)fd;
    return -1;
#endif
}

// Gives the handle print writes the text to. As a rule the write end of a
// pipe into lp's standard input, made large enough for any text, so the
// write never waits for lp to read. Where the system refuses a pipe that
// large (Linux does once the user has used up their pipe allowance), the
// text goes into an unnamed file instead, and lp is started on it when the
// handle is closed: a spooler that does not read at once holds nothing up.
int16_t open_printer(int number) {
    Spooler* slot = nullptr;
    for (Spooler& s : spoolers) {
        if (s.fd < 0) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) return no_handle;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return no_handle;
#ifdef F_SETPIPE_SZ
    if (pipe_capacity(pipe_fds[1]) < largest_text) fcntl(pipe_fds[1], F_SETPIPE_SZ, largest_text);
#endif
    if (pipe_capacity(pipe_fds[1]) < largest_text) {
        int file = unnamed_file();
        if (file >= 0 && file <= 0x7FFF) {
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            slot->fd = file;
            slot->pid = -1;
            slot->number = number;
            slot->failed = false;
            return static_cast<int16_t>(file);
        }
        if (file >= 0) close(file);
        // No file either: the pipe it is, and the write waits for lp.
    }
    pid_t pid;
    bool started = start_lp(number, pipe_fds[0], pid);
    close(pipe_fds[0]);
    if (!started) {
        close(pipe_fds[1]);
        return no_handle;
    }
    slot->fd = pipe_fds[1];
    slot->pid = pid;
    slot->number = number;
    slot->failed = false;
    return static_cast<int16_t>(slot->fd);
}

// A print to a regular file. Its text is gathered as it is written and
// put in place at close, in one of two ways:
// - through a copy: written into a copy beside the file, which takes the
//   file's place only once the whole text is in it;
// - in place, where the file cannot be replaced by a copy (a folder that
//   takes no new files, a sticky folder that keeps another user's file, a
//   file mounted over another, a file with no folder of its own): only
//   once room for the whole text is reserved, and with the bytes it
//   overwrites put back if a write fails.
// Either way a print leaves the whole text in the file or the file as it
// was, and nothing else. One print gathers at a time; a second create
// while one is open writes its file directly.
enum class Way : uint8_t { copy, in_place, failed };
struct FilePrint {
    int fd = -1;  // the handle: the copy, the file itself, or /dev/null when failed
    Way way = Way::failed;
    bool ends_with_text = true;  // in place: the file is cut after the text (create, not open)
    bool made_here = false;      // in place: made by this print, removed if it fails
    bool overflowed = false;     // more text than the gathering holds
    uint32_t length = 0;
    char target[PATH_MAX] = {};  // the file the print replaces (a link's target)
    char copy[PATH_MAX + 32] = {};
};
FilePrint file_print;
uint8_t gathered[largest_text];
// What a print in place writes over, to be put back if it fails.
uint8_t overwritten[largest_text];

// The file a name stands for: the name itself, or for a symbolic link the
// name the chain of links ends at, which need not exist yet (the link
// stays a link). False when it cannot be told.
bool find_target(const char* name, char* target) {
    if (strlen(name) >= PATH_MAX) return false;
    strcpy(target, name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (lstat(target, &link) != 0 || !S_ISLNK(link.st_mode)) return true;
        char next[PATH_MAX];
        ssize_t n = readlink(target, next, sizeof next - 1);
        if (n <= 0) return false;
        next[n] = 0;
        if (next[0] == '/') {
            strcpy(target, next);
            continue;
        }
        // A relative link is read from the link's own folder.
        const char* slash = strrchr(target, '/');
        const size_t folder_length = slash == nullptr ? 0 : static_cast<size_t>(slash - target + 1);
        if (folder_length + static_cast<size_t>(n) >= PATH_MAX) return false;
        memcpy(target + folder_length, next, static_cast<size_t>(n) + 1);
    }
    return false;
}

// The copy's name in the target's folder: ".NAME.pagina-XXXXXX", or where
// that name would be too long for the folder, ".pagina-XXXXXX".
bool name_copy(const char* target, bool with_name, char* copy, size_t capacity) {
    const char* slash = strrchr(target, '/');
    const int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - target + 1);
    const char* base = slash == nullptr ? target : slash + 1;
    int length = with_name ? snprintf(copy, capacity, "%.*s.%s.pagina-XXXXXX", folder_length, target, base)
                           : snprintf(copy, capacity, "%.*s.pagina-XXXXXX", folder_length, target);
    return length > 0 && static_cast<size_t>(length) < capacity;
}

// The permission bits of a new file: what create with mode 0666 would
// give under the process's umask.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The copy takes the existing file's permission bits and, where the
// process may give them, its owner and group.
void take_file_identity(int fd, bool exists, const struct stat& existing) {
    if (!exists) {
        fchmod(fd, new_file_mode());
        return;
    }
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // Not ours to give: the copy keeps the printing user's.
    }
    fchmod(fd, existing.st_mode & 07777);
}

// Starts gathering a print whose handle is fd.
int16_t start_print(int fd, Way way) {
    if (fd < 0) return no_handle;
    if (fd > 0x7FFF) {
        ::close(fd);
        if (way == Way::copy) unlink(file_print.copy);
        return no_handle;
    }
    file_print.fd = fd;
    file_print.way = way;
    file_print.length = 0;
    file_print.overflowed = false;
    return static_cast<int16_t>(fd);
}

// A print that cannot succeed (no room even for the copy): its handle
// writes nowhere and close leaves the file as it was.
int16_t failed_print() {
    return start_print(::open("/dev/null", O_WRONLY | O_CLOEXEC), Way::failed);
}

// Makes the copy beside the target (a short name where the long one does
// not fit); -1 with errno set when none can be made.
int make_copy(const char* target) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool with_name = attempt == 0;
        if (!name_copy(target, with_name, file_print.copy, sizeof file_print.copy)) {
            errno = ENAMETOOLONG;
            continue;
        }
        int fd = mkostemp(file_print.copy, O_CLOEXEC);
        if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    }
    return -1;
}

// Opens a file to print into in place: for reading too where it may, so
// that what the print overwrites can be put back.
int open_in_place(const char* name, int flags) {
    int fd;
    do {
        fd = ::open(name, O_RDWR | O_CLOEXEC | O_NOCTTY | flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) fd = ::open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0666);
    return fd;
}

// A print in place into a file made for it (no copy name fits).
int16_t start_in_new_file(const char* target) {
    int fd = open_in_place(target, O_CREAT | O_EXCL);
    if (fd < 0) return no_handle;
    fchmod(fd, new_file_mode());
    strcpy(file_print.target, target);
    file_print.ends_with_text = true;
    file_print.made_here = true;
    return start_print(fd, Way::in_place);
}

// A print in place into the existing file of this name.
int16_t start_in_place(const char* name, bool ends_with_text) {
    int fd = open_in_place(name, 0);
    if (fd < 0) return no_handle;
    file_print.target[0] = 0;
    file_print.ends_with_text = ends_with_text;
    file_print.made_here = false;
    return start_print(fd, Way::in_place);
}

bool write_all_at(int fd, const uint8_t* bytes, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads up to count bytes from the start; the count read, -1 on failure.
ssize_t read_start(int fd, uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, bytes + done, count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes the gathered text into the open file fd in place. Room for the
// whole text is reserved first; nothing is written without it. If a
// write still fails, the bytes it overwrote and the old length are put
// back. False when the file is as it was.
bool write_in_place(int fd, bool ends_with_text) {
    struct stat before;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) return false;
    const size_t length = file_print.length;
    const size_t kept = static_cast<size_t>(before.st_size) < length ? static_cast<size_t>(before.st_size) : length;
    // A file the viewer may write but not read: its bytes cannot be kept,
    // only the room reserved.
    const ssize_t saved = read_start(fd, overwritten, kept);
    const bool can_put_back = saved == static_cast<ssize_t>(kept);
    int reserved = 0;
    do {
        reserved = length == 0 ? 0 : posix_fallocate(fd, 0, static_cast<off_t>(length));
    } while (reserved == EINTR);
    if (reserved != 0) {
        if (ftruncate(fd, before.st_size) != 0) {
            // The size did not change then.
        }
        return false;
    }
    // The text is on the disk before the old bytes after it are cut off,
    // so that a failure up to then can still put everything back.
    bool whole = write_all_at(fd, gathered, length, 0) && fsync(fd) == 0;
    if (whole && ends_with_text && static_cast<size_t>(before.st_size) > length) {
        whole = ftruncate(fd, static_cast<off_t>(length)) == 0;
        if (whole) fsync(fd);
    }
    if (whole) return true;
    if (can_put_back) write_all_at(fd, overwritten, kept, 0);
    if (ftruncate(fd, before.st_size) != 0) {
        // Nothing more can be done.
    }
    fsync(fd);
    return false;
}

// Writes the gathered text into the copy and puts it in the target's
// place. Where the rename is refused (a sticky folder and another user's
// file, a file mounted over another), the text is written into the file
// itself instead.
void finish_copy() {
    bool whole = !file_print.overflowed && write_all_at(file_print.fd, gathered, file_print.length, 0) &&
                 fsync(file_print.fd) == 0;
    if (::close(file_print.fd) != 0) whole = false;
    if (whole && rename(file_print.copy, file_print.target) == 0) return;
    const int refused = errno;
    unlink(file_print.copy);
    if (!whole || (refused != EPERM && refused != EACCES && refused != EBUSY)) return;
    int fd = open_in_place(file_print.target, 0);
    if (fd < 0) return;
    write_in_place(fd, true);
    ::close(fd);
}

void finish_in_place() {
    bool whole = !file_print.overflowed && write_in_place(file_print.fd, file_print.ends_with_text);
    ::close(file_print.fd);
    if (!whole && file_print.made_here) unlink(file_print.target);
}

// Ends the print: the whole text in place, or the file as it was.
void finish_print() {
    switch (file_print.way) {
        case Way::copy:
            finish_copy();
            break;
        case Way::in_place:
            finish_in_place();
            break;
        case Way::failed:
            ::close(file_print.fd);
            break;
    }
    file_print.fd = -1;
}

// Whether the reader may write into the file, as the shell's `>` decides
// it: a write-protected file is not printed over.
bool may_write(const char* target) {
    return faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) == 0;
}

// Whether a file, by its open descriptor, refuses to be emptied (a memory
// file sealed against shrinking): create then fails, as on DOS.
bool refuses_emptying(int fd) {
#ifdef F_GET_SEALS
    int seals = fcntl(fd, F_GET_SEALS);
    return seals > 0 && (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)) != 0;
#else
    (void)fd;
    return false;
#endif
}

// O_NONBLOCK keeps a FIFO with no reader from hanging the open (create then
// fails and open, as a reader itself, succeeds). The descriptor is put back
// to blocking before anything is written, except a FIFO opened that way:
// with nobody else reading it, a text larger than the pipe would block the
// write for ever, so the write stops where the pipe is full.
int16_t open_file(const char* name, int flags, bool fifo_stays_nonblocking) {
    if (name[0] == 0) return no_handle;
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || fd > 0x7FFF) {
        if (fd >= 0) ::close(fd);
        return no_handle;
    }
    struct stat status;
    bool fifo = fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
    if (!(fifo && fifo_stays_nonblocking)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return static_cast<int16_t>(fd);
}

// A new file or an existing regular file is printed through a copy, or in
// place where no copy can stand in for it; anything else (a device, a
// FIFO) directly. A file the reader may not write is not printed.
int16_t create_file(const char* name) {
    constexpr int direct_flags = O_WRONLY | O_CREAT | O_TRUNC;
    char target[PATH_MAX];
    struct stat existing;
    if (name[0] == 0 || file_print.fd >= 0 || !find_target(name, target)) {
        return open_file(name, direct_flags, false);
    }
    const bool exists = stat(target, &existing) == 0;
    if (!exists && errno != ENOENT) return open_file(name, direct_flags, false);
    if (exists && !S_ISREG(existing.st_mode)) return open_file(name, direct_flags, false);
    if (exists && !may_write(target)) return no_handle;
    // A name that leads to a file with no name of its own (a memory file
    // under /proc/self/fd) has no folder to put a copy in: the file is
    // written in place, unless it refuses to be emptied.
    struct stat named;
    const bool name_exists = stat(name, &named) == 0;
    if (name_exists != exists ||
        (exists && (named.st_dev != existing.st_dev || named.st_ino != existing.st_ino))) {
        if (!name_exists || !S_ISREG(named.st_mode)) return open_file(name, direct_flags, false);
        int16_t handle = start_in_place(name, true);
        if (handle != no_handle && refuses_emptying(handle)) {
            ::close(handle);
            file_print.fd = -1;
            return no_handle;
        }
        return handle;
    }
    int fd = make_copy(target);
    if (fd >= 0) {
        take_file_identity(fd, exists, existing);
        strcpy(file_print.target, target);
        return start_print(fd, Way::copy);
    }
    switch (errno) {
        case EACCES:  // a folder that takes no new files
        case EPERM:
            return exists ? start_in_place(target, true) : no_handle;
        case ENAMETOOLONG:
            return exists ? start_in_place(target, true) : start_in_new_file(target);
        case EROFS:
        case ENOENT:
        case ENOTDIR:
            return no_handle;
        default:
            return failed_print();  // no room for the copy
    }
}

// Open writes over the start of an existing regular file, in place, and
// keeps the rest; anything else is opened as it stands.
int16_t open_existing(const char* name) {
    struct stat status;
    if (name[0] == 0 || file_print.fd >= 0 || stat(name, &status) != 0 || !S_ISREG(status.st_mode)) {
        return open_file(name, O_RDWR, true);
    }
    return start_in_place(name, false);
}

// A pipe or FIFO whose reader went away must not end the viewer: the write
// then fails with EPIPE, which print does not look at. Nor may a file-size
// limit (ulimit -f): the write then fails with EFBIG and the print fails as
// on a full disk. Set before every open, so nothing that changed them since
// can make a print fatal.
void ignore_print_signals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}
}  // namespace

void set_terminal_print_bytes(TerminalBytes before, TerminalBytes after) {
    before_print_on_terminal = before;
    after_print_on_terminal = after;
}

void set_output_is_console(bool on_console) {
    output_is_console = on_console;
}

void dos_write_string(const char* text) {
    size_t length = 0;
    while (text[length] != '$') ++length;
    if (output_is_console) {
        for (size_t i = 0; i < length; ++i) teletype(static_cast<uint8_t>(text[i]));
        return;
    }
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(1, text + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

int16_t dos_create(const char* name) {
    ignore_print_signals();
    int number = printer_number(name);
    if (number != 0) return open_printer(number);
    return create_file(name);
}

int16_t dos_open(const char* name) {
    ignore_print_signals();
    int number = printer_number(name);
    if (number != 0) return open_printer(number);
    return open_existing(name);
}

void dos_write(int16_t handle, const uint8_t* bytes, uint16_t count) {
    if (handle >= 0 && handle == file_print.fd) {
        if (count > sizeof gathered - file_print.length) {
            file_print.overflowed = true;
            return;
        }
        memcpy(gathered + file_print.length, bytes, count);
        file_print.length += count;
        return;
    }
    if (isatty(handle) && !printed_on_terminal) {
        ssize_t ignored = ::write(handle, before_print_on_terminal.bytes, before_print_on_terminal.length);
        (void)ignored;
        printed_on_terminal = true;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Spooler* spooler = spooler_for(handle);
            if (spooler != nullptr) spooler->failed = true;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void dos_close(int16_t handle) {
    if (handle >= 0 && handle == file_print.fd) {
        finish_print();
        return;
    }
    Spooler* spooler = spooler_for(handle);
    if (spooler != nullptr && spooler->pid < 0 && !spooler->failed) {
        // The text is in the unnamed file: lp reads it from the start. A
        // text cut short there (a full disk, a file-size limit) is not
        // printed at all.
        pid_t pid;
        if (lseek(handle, 0, SEEK_SET) == 0 && start_lp(spooler->number, handle, pid)) spooler->pid = pid;
    }
    if (spooler == nullptr && printed_on_terminal && isatty(handle)) {
        ssize_t ignored = ::write(handle, after_print_on_terminal.bytes, after_print_on_terminal.length);
        (void)ignored;
    }
    ::close(handle);
    if (spooler == nullptr) return;
    // The spooler has all the text once its input is closed; it is not
    // waited for (one that never ends must not stop the viewer), only
    // reaped once it has ended.
    reap_spoolers();
    if (spooler->pid > 0 && running_count < max_running) running[running_count++] = spooler->pid;
    spooler->fd = -1;
    spooler->pid = -1;
}

int reap_spoolers() {
    int kept = 0;
    for (int i = 0; i < running_count; ++i) {
        int status;
        pid_t done;
        do {
            done = waitpid(running[i], &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) running[kept++] = running[i];  // still running
    }
    running_count = kept;
    return running_count;
}

bool take_printed_on_terminal() {
    bool printed = printed_on_terminal;
    printed_on_terminal = false;
    return printed;
}
