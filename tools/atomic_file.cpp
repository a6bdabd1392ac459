/*
 * Writes output files so that a regular file is seen either with its old contents or with all of
 * the new ones, and reads whole inputs up to a size limit. PendingFile::write resolves the path
 * with place_of_output and, for a file to be replaced, puts the bytes in a temporary file in the
 * same folder; commit renames that file over the output. For standard output and devices, write
 * only keeps the bytes and commit sends them. Temporary names also stand in a small global table,
 * from which a signal handler removes them if the process is ended early; the handlers are in
 * place only while a slot is taken.
 */
#include "tools/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {
// The temporary files being written, for the signal handler to remove:
// the folder (an open descriptor) and the name in it.
constexpr int max_pending = 4;
// A name from temp_name is 16 characters, so it fits here with its terminating NUL.
constexpr size_t temp_name_size = 32;
struct TempSlot {
    int folder_fd;
    char name[temp_name_size];
};
// A fixed array and plain flags, because a signal handler may not allocate or touch a std::string.
// A slot's contents count only while its pending_used flag is set.
TempSlot pending_temp[max_pending];
volatile sig_atomic_t pending_used[max_pending];
// Counts the slots taken, not the handlers: going from 0 to 1 installs them, and going back to 0
// restores the earlier actions.
int handlers_installed = 0;

// The signals whose default action ends the builder. A signal ignored
// when the builder started (SIGHUP under nohup, say) stays ignored: the
// handler is installed only for the others.
// (SIGXFSZ is ignored: see ignore_file_size_signal.)
constexpr int cleanup_signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
struct sigaction previous_actions[std::size(cleanup_signals)];
bool handler_installed[std::size(cleanup_signals)];

// Runs in signal context, so it keeps to calls that are allowed there, such as unlinkat. The names
// are relative to the folder's open descriptor, so they still hold if the working directory has
// changed.
void remove_temps_and_die(int signal_number) {
    for (int i = 0; i < max_pending; ++i) {
        if (pending_used[i]) unlinkat(pending_temp[i].folder_fd, pending_temp[i].name, 0);
    }
    ::signal(signal_number, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and takes effect
    // on return. The process then ends by the signal itself, and its parent sees that in the exit
    // status.
    raise(signal_number);
}

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = remove_temps_and_die;
    sigemptyset(&action.sa_mask);
    for (size_t s = 0; s < std::size(cleanup_signals); ++s) {
        struct sigaction current {};
        sigaction(cleanup_signals[s], nullptr, &current);
        // Remembered for each signal, so that restore_handlers puts back only what was really
        // replaced; previous_actions holds nothing useful for the others.
        handler_installed[s] = current.sa_handler != SIG_IGN;
        if (handler_installed[s]) sigaction(cleanup_signals[s], &action, &previous_actions[s]);
    }
}

void restore_handlers() {
    for (size_t s = 0; s < std::size(cleanup_signals); ++s) {
        if (handler_installed[s]) sigaction(cleanup_signals[s], &previous_actions[s], nullptr);
        handler_installed[s] = false;
    }
}

// Takes a slot for a temporary file and, with the first, installs the
// handlers; gives -1 when all slots are taken. Called with every signal
// blocked.
int claim_slot(int folder_fd, const std::string& name) {
    for (int i = 0; i < max_pending; ++i) {
        if (pending_used[i]) continue;
        pending_temp[i].folder_fd = folder_fd;
        std::strncpy(pending_temp[i].name, name.c_str(), temp_name_size - 1);
        pending_temp[i].name[temp_name_size - 1] = 0;
        // The flag goes up only when the folder and name are complete, since the handler reads
        // both as soon as it sees it set.
        pending_used[i] = 1;
        if (handlers_installed++ == 0) install_handlers();
        return i;
    }
    return -1;
}

// Takes -1 as "no slot" and does nothing, so the destructor can call it whether or not a slot was
// claimed or has already been released by commit.
void release_slot(int slot) {
    if (slot < 0) return;
    pending_used[slot] = 0;
    if (--handlers_installed == 0) restore_handlers();
}

// SIGXFSZ as the builder was started with it.
struct sigaction file_size_action_at_start;
// Stays false until the starting action has been read, so that a restore without an earlier ignore
// changes nothing.
bool file_size_action_saved = false;

// Reads errno, so it must be called before anything else can change it; callers that find an error
// by themselves set errno first.
std::string system_error(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + error_text(errno);
}

// Whether `count` more bytes at the standard output's position stay within
// the file-size limit (always, where it is no regular file or there is
// no limit).
bool standard_output_takes(size_t count) {
    struct stat info {};
    rlimit limit {};
    if (fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return true;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    // With O_APPEND each write goes to the end of the file, whatever the current offset is, so the
    // size is the position that counts.
    off_t at = flags >= 0 && (flags & O_APPEND) ? info.st_size : lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (at < 0) return true;
    // With a limit of 1000 and a position of 900, 100 bytes fit (1000 <= 1000) and 101 do not.
    return static_cast<rlim_t>(at) + count <= limit.rlim_cur;
}

// A temporary name of fixed length, so that it fits wherever the output's
// own name fits: ".pagina-" and eight random letters or digits.
std::string temp_name() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long counter = 0;
    unsigned char random[8] = {};
    // GRND_NONBLOCK makes the call fail rather than wait when the system has no randomness ready.
    // The fallback mixes process number, time and a counter, so that repeated calls within one
    // second still differ. Names need not be unique here: write creates the file with O_EXCL and
    // tries another name on a clash.
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        unsigned long mix = static_cast<unsigned long>(getpid()) * 2654435761u ^ static_cast<unsigned long>(time(nullptr)) ^
                            ++counter * 40503u;
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string name = ".pagina-";
    for (unsigned char byte : random) name += letters[byte % (sizeof letters - 1)];
    return name;
}

// Goes on after partial writes and interrupted calls until all bytes are out. On false, errno
// holds the reason; a write that takes 0 bytes sets none, so EIO is put there for the message.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The umask can be read only by setting it, so it is set to 0 and put back at once. For example,
// 0666 under a mask of 022 gives 0644.
mode_t without_umask(mode_t mode) {
    mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}

// Splits at the last slash: "a/b" gives "a" and "b", "b" gives "." and "b", "/b" gives "/" and
// "b". A path ending in a slash gives an empty name, which place_of_output refuses.
void split_path(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.assign(1, '.');
        name = path;
    } else {
        folder.assign(path, 0, slash == 0 ? 1 : slash);
        name.assign(path, slash + 1, std::string::npos);
    }
}

// The name a chain of symbolic links ends at (the path itself when it is
// no link); that name need not exist.
bool follow_links(const std::string& path, std::string& target, std::string& error) {
    target = path;
    // The bound ends a loop of links, which would otherwise be followed for ever; it is reported
    // as ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        // Some links, such as those in /proc, report size 0, so PATH_MAX is used for them. The
        // extra byte shows truncation: a result that fills the buffer means the link was longer
        // than expected.
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            error = system_error("cannot follow the link", target);
            return false;
        }
        std::string next(link.data(), static_cast<size_t>(n));
        // A relative link counts from the folder that holds the link, not from the working
        // directory: "out/v" pointing to "../real/v" becomes "out/../real/v".
        if (next.empty() || next[0] != '/') {
            std::string folder, name;
            split_path(target, folder, name);
            next = folder + "/" + next;
        }
        target = next;
    }
    errno = ELOOP;
    error = system_error("cannot write", path);
    return false;
}

// Why a device or FIFO cannot be opened with ENXIO: a FIFO has no reader,
// /dev/tty no controlling terminal behind it.
std::string why_not_there(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) return "nothing reads from it";
    if (S_ISCHR(info.st_mode) && info.st_rdev == makedev(5, 0)) return "the builder has no controlling terminal";
    return std::strerror(ENXIO);
}

// Opens an output that is written in place. A FIFO without a reader is an
// error, not a wait.
int open_in_place(const std::string& path, std::string& error) {
    // O_NONBLOCK makes a FIFO without a reader fail with ENXIO at once, and O_NOCTTY keeps a
    // terminal opened here from becoming the controlling one.
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENXIO ? "cannot write " + path + ": " + why_not_there(path)
                               : system_error("cannot write", path);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    // Back to blocking mode after the open: otherwise a slow reader would make write_all fail with
    // EAGAIN instead of waiting.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
// A file replaced keeps its permission bits, as a safe save does (but
// never the set-user and set-group bits); a new one gets `mode` less the
// umask.
mode_t mode_for(int folder_fd, const std::string& name, mode_t mode) {
    struct stat existing {};
    if (fstatat(folder_fd, name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
        // 01777 keeps the permission and sticky bits, so 04755 becomes 0755. The umask is not
        // applied to a mode the file already has.
        return existing.st_mode & 01777;
    }
    return without_umask(mode);
}
}  // namespace

// With SIGXFSZ ignored, a write beyond the file-size limit fails with EFBIG instead of ending the
// process, so the error can be reported and the temporary file removed in the usual way.
void ignore_file_size_signal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    file_size_action_saved = sigaction(SIGXFSZ, &ignore, &file_size_action_at_start) == 0;
}

void restore_file_size_signal() {
    if (file_size_action_saved) sigaction(SIGXFSZ, &file_size_action_at_start, nullptr);
}

std::string error_text(int error_number) {
    rlimit limit {};
    if (error_number == EFBIG && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return "the file-size limit (ulimit -f) of " + std::to_string(limit.rlim_cur) + " bytes is reached";
    }
    return std::strerror(error_number);
}

// Decides how an output is written, without creating or changing anything. Existing files that are
// not regular, such as devices and FIFOs, are written in place, since a rename would put a plain
// file where they stand. For a regular or new file, links are followed first, so that the file
// behind a link is replaced and the link itself stays.
bool place_of_output(const std::string& path, OutputPlace& place, std::string& error) {
    place = OutputPlace{};
    if (path == "-") {
        if (isatty(STDOUT_FILENO)) {
            error = "will not write binary output to the terminal; redirect standard output";
            return false;
        }
        place.kind = OutputPlace::Kind::standard_output;
        return true;
    }
    if (path.empty()) {
        error = "an output name is empty";
        return false;
    }
    struct stat info {};
    bool exists = stat(path.c_str(), &info) == 0;
    // ENOENT alone may mean a file still to be made; it also covers a link whose target does not
    // exist yet. Any other failure, such as a folder that may not be searched, ends here.
    if (!exists && errno != ENOENT) {
        error = system_error("cannot write", path);
        return false;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        error = system_error("cannot write", path);
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        place.kind = OutputPlace::Kind::in_place;
        return true;
    }
    std::string target;
    if (!follow_links(path, target, error)) return false;
    split_path(target, place.folder, place.name);
    if (place.name.empty() || place.name == "." || place.name == "..") {
        error = "cannot write " + path + ": the name ends in '" + (place.name.empty() ? "/" : place.name) +
                "', so it names a folder, and an output is a file";
        return false;
    }
    if (!exists) {
        struct stat folder {};
        if (stat(place.folder.c_str(), &folder) != 0) {
            error = errno == ENOENT ? "cannot write " + path + ": the folder " + place.folder + " does not exist"
                                    : system_error("cannot write " + path + ": the folder", place.folder);
            return false;
        }
        if (!S_ISDIR(folder.st_mode)) {
            error = "cannot write " + path + ": " + place.folder + " is not a folder";
            return false;
        }
    }
    return true;
}

// Existing files are compared by device and inode, so two names for one file, by hard or symbolic
// link, are equal. Files that do not exist have no inode and are compared by resolved path.
bool FileIdentity::operator==(const FileIdentity& other) const {
    if (exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : path == other.path;
}

// Gives false when there is nothing to compare: a character device, or a path that cannot be
// examined. `output` matters only for "-", where it chooses between standard output and standard
// input.
bool identity_of(const std::string& path, bool output, FileIdentity& identity) {
    identity = FileIdentity{};
    struct stat info {};
    bool found = path == "-" ? fstat(output ? STDOUT_FILENO : STDIN_FILENO, &info) == 0
                             : stat(path.c_str(), &info) == 0;
    // A character device (a terminal, /dev/null) takes what it is given
    // and loses nothing: it is no file to compare.
    if (found && S_ISCHR(info.st_mode)) return false;
    if (found) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return true;
    }
    if (path == "-" || errno != ENOENT) return false;
    std::string target, error, folder, name;
    if (!follow_links(path, target, error)) return false;
    split_path(target, folder, name);
    // Resolving the folder makes different spellings of a file still to be made agree: "x" and
    // "./x" both become the working directory's full path plus "/x". The name itself cannot be
    // resolved, as it does not exist.
    char* real = realpath(folder.c_str(), nullptr);
    identity.path = (real ? std::string(real) : folder) + "/" + name;
    std::free(real);
    return true;
}

// Removes the temporary file of a write that was never committed. The file goes before its slot,
// so the handler covers it until then, and the folder is closed last because both the unlink and
// the handler need its descriptor.
PendingFile::~PendingFile() {
    if (!temp_.empty()) unlinkat(folder_fd_, temp_.c_str(), 0);
    release_slot(slot_);
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

// Prepares the output and gives "" or an error text. The output itself is untouched until commit;
// after an error the temporary file, if one was made, is left for the destructor.
std::string PendingFile::write(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    path_ = path;
    std::string error;
    if (!place_of_output(path, place_, error)) return error;
    if (place_.kind != OutputPlace::Kind::replaced) {
        bytes_ = bytes;
        return {};
    }
    // O_PATH needs no read permission on the folder. Creation, rename and removal all go through
    // this descriptor, so they stay in one folder even if its path comes to mean another.
    folder_fd_ = ::open(place_.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) return system_error("cannot write " + path + ": cannot open the folder", place_.folder);
    // No signal may come between the file's creation and the handler
    // knowing its name.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int fd = -1;
    std::string name;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = temp_name();
        // O_EXCL refuses a name that is already there, and only that failure is worth another try.
        // Mode 0600 keeps the contents from other users until fchmod sets the final mode.
        fd = openat(folder_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    int saved_errno = errno;
    if (fd >= 0) {
        slot_ = claim_slot(folder_fd_, name);
        // Set even when no slot was free, so that the destructor still removes the file.
        temp_ = name;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
    if (fd < 0) return system_error("cannot create a file in the folder " + place_.folder + " for", path);
    if (slot_ < 0) {
        ::close(fd);
        return "too many outputs at once";
    }
    // The temporary file is the output to come: its errors name the output.
    if (fchmod(fd, mode_for(folder_fd_, place_.name, mode)) != 0) {
        error = system_error("cannot set the mode of", path);
    } else if (!write_all(fd, bytes) || fsync(fd) != 0) {
        error = system_error("cannot write", path);
    }
    if (::close(fd) != 0 && error.empty()) error = system_error("cannot write", path);
    return error;
}

// Call this only after write has given "": after a failed write temp_ may still name a partly
// written file, which the rename would put in place.
std::string PendingFile::commit() {
    switch (place_.kind) {
    case OutputPlace::Kind::standard_output:
        // Nothing is written where the whole would not fit under the limit.
        if (!standard_output_takes(bytes_.size())) {
            errno = EFBIG;
            return system_error("cannot write", "the standard output");
        }
        if (!write_all(STDOUT_FILENO, bytes_)) return system_error("cannot write", "the standard output");
        return {};
    case OutputPlace::Kind::in_place: {
        std::string error;
        int fd = open_in_place(path_, error);
        if (fd < 0) return error;
        // Checked on the opened descriptor, since a terminal can be named by many paths;
        // place_of_output tests only standard output.
        if (isatty(fd)) {
            ::close(fd);
            return "will not write binary output to the terminal " + path_;
        }
        if (!write_all(fd, bytes_)) error = system_error("cannot write", path_);
        if (::close(fd) != 0 && error.empty()) error = system_error("cannot write", path_);
        return error;
    }
    case OutputPlace::Kind::replaced:
        break;
    }
    if (temp_.empty()) return "nothing to put in place";
    // Both names are in the same folder, so this is a single atomic step on one file system: other
    // processes find the old file or the new one under the name.
    if (renameat(folder_fd_, temp_.c_str(), folder_fd_, place_.name.c_str()) != 0) {
        return system_error("cannot write", path_);
    }
    // The temporary name no longer exists after the rename. Clearing it keeps the destructor from
    // unlinking, and the slot is given back at once for another output.
    temp_.clear();
    release_slot(slot_);
    slot_ = -1;
    return {};
}

std::string write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    PendingFile file;
    std::string error = file.write(path, bytes, mode);
    return error.empty() ? file.commit() : error;
}

// Reads a file, or the standard input for "-", into bytes. Contents of exactly `limit` bytes are
// accepted; more gives false with too_large set and bytes emptied. After a read error bytes may
// hold the part read so far.
bool read_whole_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error,
                     bool& too_large) {
    too_large = false;
    bytes.clear();
    const bool standard_input = path == "-";
    const std::string name = standard_input ? "the standard input" : path;
    int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = system_error("cannot open", name);
        return false;
    }
    // Closes only a descriptor opened here; the standard input stays open for the caller.
    auto finish = [&](bool ok) {
        if (!standard_input) ::close(fd);
        return ok;
    };
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        error = system_error("cannot read", name);
        return finish(false);
    }
    // The size is only a hint for the reservation: pipes have none and a file may grow meanwhile,
    // so the loop below decides where the input ends.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<size_t>(info.st_size) < limit ? static_cast<size_t>(info.st_size) + 1 : limit + 1);
    }
    uint8_t buffer[65536];
    while (bytes.size() <= limit) {
        // Asks for at most one byte beyond the limit, which is enough to tell. With a limit of 10,
        // an 11-byte file fills bytes to 11 and ends the loop as too large; a 10-byte file leads
        // to one more read of 1 byte, which gives 0 and succeeds.
        size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = system_error("cannot read", name);
            return finish(false);
        }
        if (n == 0) return finish(true);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    too_large = true;
    error = name + " is too large: more than " + std::to_string(limit) + " bytes";
    bytes.clear();
    bytes.shrink_to_fit();
    return finish(false);
}
