// The five operating system services on POSIX, called directly: create and
// open, writing all the bytes through short writes and interruptions, the
// write-string service on the console and elsewhere, and the spooler.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "console/console.h"
#include "console/dos_services.h"
#include "posix/posix_dos_services.h"
#include "console/screen_model.h"
#include "support/posix_fixtures.h"
#include "support/snapshot_checks.h"

namespace {
// The pointer leads into the string's own buffer, so the string must stay alive and unchanged
// until the write returns.
const uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The length is cast to 16 bits, so a text over 65535 bytes would lose whole multiples of 65536
// from its count. The longest text in these tests is 60000 bytes.
void write_text(int16_t handle, const std::string& text) {
    dos_write(handle, bytes_of(text), static_cast<uint16_t>(text.size()));
}

TEST(DosCreate, MakesANewFileWithModeLessTheUmask) {
    TempDir dir;
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        // The mask goes into the name in decimal, so 022 gives "new18" and 077 gives "new63". Each
        // pass therefore creates a file that does not exist yet.
        std::string name = dir.file("new" + std::to_string(mask));
        mode_t old = umask(mask);
        int16_t handle = dos_create(name.c_str());
        // The mask belongs to the whole process, so it is put back before the first check that
        // could leave the test early.
        umask(old);
        ASSERT_NE(handle, no_handle);
        write_text(handle, "abc");
        dos_close(handle);
        struct stat info;
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        // With mask 022 the expected mode is 0666 less 022, which is 0644; with 077 it is 0600.
        EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << "umask " << mask;
        EXPECT_EQ(read_whole_file(name), "abc");
    }
}

TEST(DosCreate, EmptiesAnExistingFile) {
    TempDir dir;
    write_whole_file(dir.file("f"), "old contents, longer");
    int16_t handle = dos_create(dir.file("f").c_str());
    ASSERT_NE(handle, no_handle);
    write_text(handle, "new");
    dos_close(handle);
    EXPECT_EQ(read_whole_file(dir.file("f")), "new");
}

// The text goes into a copy beside the file, which takes its place when
// closed: the file's permission bits stay (whatever the umask), and
// nothing else is left in the folder.
TEST(DosCreate, ReplacesAnExistingFileKeepingItsPermissionBits) {
    TempDir dir;
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0604}}) {
        // Appended rather than "f" + ...: gcc 12 at -O3 takes that for an
        // overlapping copy (-Werror=restrict).
        std::string name = "f";
        name += std::to_string(mode);
        write_whole_file(dir.file(name), "old contents, longer");
        // chmod sets the bits exactly, whatever umask is in force, so the starting mode is known.
        ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
        // This mask strips every group and other bit from a newly made file: 0640 would come out
        // as 0600 and 0755 as 0700. The modes can only survive if they are set again from the
        // existing file.
        mode_t old_mask = umask(077);
        int16_t handle = dos_create(dir.file(name).c_str());
        umask(old_mask);
        ASSERT_NE(handle, no_handle);
        write_text(handle, "new");
        // The handle is still open here, so a reader coming by name must still find the whole old
        // text.
        EXPECT_EQ(read_whole_file(dir.file(name)), "old contents, longer") << "replaced before it was whole";
        dos_close(handle);
        EXPECT_EQ(read_whole_file(dir.file(name)), "new");
        struct stat info;
        ASSERT_EQ(stat(dir.file(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{name})) << "mode " << std::oct << mode;
        // Removing the file lets the next pass expect its own name as the only entry in the
        // folder.
        unlink(dir.file(name).c_str());
    }
}

TEST(DosCreate, ThroughASymbolicLinkReplacesTheFileItLeadsTo) {
    TempDir dir;
    mkdir(dir.file("real").c_str(), 0755);
    write_whole_file(dir.file("real/target"), "old");
    // The link's target is relative and is resolved from the folder holding the link, not from the
    // working directory.
    ASSERT_EQ(symlink("real/target", dir.file("link").c_str()), 0);
    int16_t handle = dos_create(dir.file("link").c_str());
    ASSERT_NE(handle, no_handle);
    write_text(handle, "printed");
    dos_close(handle);
    struct stat info;
    // lstat looks at the link itself; stat would follow it and could not tell a link from a file
    // put in its place.
    ASSERT_EQ(lstat(dir.file("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(read_whole_file(dir.file("real/target")), "printed");
    // The real folder is listed because a copy made beside the target would be left there, not
    // beside the link.
    EXPECT_EQ(directory_entries(dir.file("real")), (std::vector<std::string>{"target"}));
}

// A write that fails part way (here the file size limit, as a full disk
// would): the existing file keeps its contents, a new one is not made,
// and no copy is left behind.
TEST(DosCreate, AFailedWriteLeavesTheFileAsItWasAndNoCopy) {
    TempDir dir;
    write_whole_file(dir.file("existing"), "the old contents");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again at the end.
    small.rlim_cur = 1000;
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 5000 bytes against a limit of 1000: the first part can be stored before the failure, so a
    // partly written copy is what gets closed.
    const std::string text(5000, 'x');
    for (const char* name : {"existing", "new"}) {
        int16_t handle = dos_create(dir.file(name).c_str());
        EXPECT_NE(handle, no_handle) << name;
        // The loop goes on instead of returning, because a return would leave the low limit and
        // the ignored signal in force for later tests.
        if (handle == no_handle) continue;
        write_text(handle, text);
        dos_close(handle);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_whole_file(dir.file("existing")), "the old contents");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"existing"}));
}

// Devices and FIFOs are written as they stand, never replaced.
TEST(DosCreate, WritesAFifoDirectly) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The reader must be open first, since opening a FIFO for writing either waits for a reader or
    // fails without one. O_NONBLOCK lets this open return with no writer yet.
    int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int16_t handle = dos_create(dir.file("fifo").c_str());
    ASSERT_NE(handle, no_handle);
    write_text(handle, "through");
    dos_close(handle);
    char got[8] = {};
    // The seven bytes stay in the FIFO after the writer closes because the reader is still open.
    // The eighth byte of the buffer remains zero and ends the string.
    EXPECT_EQ(read(reader, got, 7), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    struct stat info;
    ASSERT_EQ(stat(dir.file("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo"}));
}

TEST(DosOpen, WritesOverTheStartWithoutEmptying) {
    TempDir dir;
    write_whole_file(dir.file("f"), "old contents, longer");
    int16_t handle = dos_open(dir.file("f").c_str());
    ASSERT_NE(handle, no_handle);
    write_text(handle, "NEW");
    dos_close(handle);
    EXPECT_EQ(read_whole_file(dir.file("f")), "NEW contents, longer");
}

TEST(DosOpen, DoesNotMakeAFile) {
    TempDir dir;
    EXPECT_EQ(dos_open(dir.file("absent").c_str()), no_handle);
    EXPECT_FALSE(file_exists(dir.file("absent")));
}

TEST(DosOpen, OpensForReadingAndWriting) {
    TempDir dir;
    write_whole_file(dir.file("f"), "xyz");
    int16_t handle = dos_open(dir.file("f").c_str());
    ASSERT_NE(handle, no_handle);
    char got[4] = {0, 0, 0, 0};
    // The handle is passed straight to read, so it has to be a real file descriptor, placed at the
    // start of the file.
    EXPECT_EQ(read(handle, got, 3), 3);
    EXPECT_STREQ(got, "xyz");
    dos_close(handle);
}

struct RefusedCase {
    const char* name;
    std::string path;  // under the scratch directory
};

class RefusedNames : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedNames, CreateAndOpenFailSilently) {
    TempDir dir;
    mkdir(dir.file("folder").c_str(), 0755);
    // The empty case is passed on as an empty name instead of being joined to the scratch
    // directory.
    std::string name = GetParam().path.empty() ? "" : dir.file(GetParam().path);
    // Descriptor 2 itself is redirected, which also catches messages written without going through
    // the C or C++ streams. The duplicate is kept to restore it before the checks.
    int saved_err = dup(2);
    int err = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    close(err);
    int16_t created = dos_create(name.c_str());
    int16_t opened = dos_open(name.c_str());
    dup2(saved_err, 2);
    close(saved_err);
    EXPECT_EQ(created, no_handle);
    EXPECT_EQ(opened, no_handle);
    EXPECT_EQ(read_whole_file(dir.file("stderr")), "");
    EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"folder", "stderr"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedNames,
                         ::testing::Values(RefusedCase{"Empty", ""},
                                           RefusedCase{"Directory", "folder"},
                                           RefusedCase{"MissingFolder", "missing/f"}),
                         CaseName());

TEST(DosWrite, WritesEveryByteThroughShortWritesAndInterruptions) {
    // A small pipe, a reader that starts late and reads in small pieces,
    // and a timer that interrupts the writer again and again without
    // restarting the call: each write comes back short or with EINTR.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The kernel may round the size up and returns what it set, hence the comparison with at least
    // 4096. 60000 bytes cannot fit at once, so the writer has to wait for the reader.
    ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);
    std::string text;
    // The letters run a, h, o, v, c and repeat only after 26 bytes, so most lost or doubled pieces
    // shift the pattern and show.
    for (int i = 0; i < 60000; ++i) text += static_cast<char>('a' + (i * 7) % 26);

    struct sigaction tick = {};
    // The handler does nothing but must exist: an ignored signal would not interrupt the write,
    // and the default action would end the process.
    tick.sa_handler = [](int) {};
    sigemptyset(&tick.sa_mask);
    tick.sa_flags = 0;  // no SA_RESTART
    struct sigaction old_action;
    sigaction(SIGALRM, &tick, &old_action);
    itimerval every = {{0, 2000}, {0, 2000}};
    itimerval off = {{0, 0}, {0, 0}};

    std::string received;
    std::thread reader([&] {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGALRM);
        // With SIGALRM blocked in the reader, the timer's signals go to the thread that is
        // writing.
        pthread_sigmask(SIG_BLOCK, &block, nullptr);
        usleep(30000);
        char buffer[1000];
        for (;;) {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
            usleep(200);
        }
    });
    setitimer(ITIMER_REAL, &every, nullptr);
    dos_write(static_cast<int16_t>(fds[1]), bytes_of(text), static_cast<uint16_t>(text.size()));
    // The timer is stopped before the old action comes back, since a late tick could otherwise
    // meet the default action and end the process.
    setitimer(ITIMER_REAL, &off, nullptr);
    // The reader's loop ends when read returns 0, which needs the write end closed. Joining first
    // would wait for ever.
    close(fds[1]);
    reader.join();
    close(fds[0]);
    sigaction(SIGALRM, &old_action, nullptr);
    EXPECT_EQ(received.size(), text.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 60000-byte strings.
    EXPECT_TRUE(received == text);
}

TEST(DosWriteString, OnTheConsoleGoesThroughTheTeletype) {
    set_output_is_console(true);
    reset_screen();
    screen.cells[3][5].attr = 0x1E;
    set_cursor(3, 5);
    // Traced from (3,5): a and b fill columns 5 and 6, CR and LF lead to (4,0), c and d follow,
    // and the cursor stops at (4,2). The dollar sign ends the text and is not shown.
    dos_write_string("ab\r\ncd$ not this");
    set_output_is_console(false);
    EXPECT_EQ(screen.cells[3][5].character, 'a');
    EXPECT_EQ(screen.cells[3][5].attr, 0x1E);  // the cell keeps its attribute
    EXPECT_EQ(screen.cells[3][6].character, 'b');
    EXPECT_EQ(screen.cells[4][0].character, 'c');
    EXPECT_EQ(screen.cells[4][1].character, 'd');
    EXPECT_EQ(screen.cells[4][2].character, ' ');
    EXPECT_EQ(screen.cursor_row, 4);
    EXPECT_EQ(screen.cursor_column, 2);
}

TEST(DosWriteString, ElsewhereGoesToStandardOutputUnchanged) {
    TempDir dir;
    set_output_is_console(false);
    reset_screen();
    set_cursor(3, 5);
    {
        // The capture lives in its own block so that it has ended before the file is read.
        StdoutCapture capture(dir.file("out"));
        dos_write_string("ab\r\n\ncd \x01$ not this");
    }
    EXPECT_EQ(read_whole_file(dir.file("out")), "ab\r\n\ncd \x01");
    EXPECT_EQ(screen.cells[3][5].character, ' ');
    EXPECT_EQ(screen.cursor_row, 3);
    EXPECT_EQ(screen.cursor_column, 5);
}

TEST(Spooler, NotStartedMeansTheDeviceCannotBeOpened) {
    TempDir empty_bin;
    // PATH names only an empty folder, so no print command can be found there.
    ScopedEnv path("PATH", empty_bin.path().c_str());
    EXPECT_EQ(dos_create("LPT1"), no_handle);
    EXPECT_EQ(dos_open("lpt2:"), no_handle);
    EXPECT_EQ(dos_create("PRN"), no_handle);
}

TEST(Spooler, OpenAlsoReachesThePrinter) {
    TempDir dir;
    StandInLp lp(dir);
    int16_t handle = dos_open("lpt1");
    ASSERT_NE(handle, no_handle);
    write_text(handle, "through open\r\n");
    dos_close(handle);
    // The printed text is read only after this wait, because the spooler runs apart from the test.
    ASSERT_TRUE(wait_for_spoolers());
    EXPECT_EQ(lp.input(), "through open\r\n");
}

TEST(Spooler, TwoPrintersAtOnceEachGetTheirText) {
    TempDir dir;
    StandInLp lp(dir);
    ScopedEnv setting("PAGINA_LPT2", "second");
    int16_t first = dos_create("LPT1");
    int16_t second = dos_create("LPT2");
    ASSERT_NE(first, no_handle);
    ASSERT_NE(second, no_handle);
    write_text(second, "for two");
    dos_close(second);
    // The first printer is still open and has no text yet, so the wait must succeed with only the
    // second one closed.
    ASSERT_TRUE(wait_for_spoolers());
    EXPECT_EQ(lp.input(), "for two");
    // The destination comes from the PAGINA_LPT2 setting and reaches the command as the argument
    // after -d.
    EXPECT_EQ(lp.arguments(), (std::vector<std::string>{"-d", "second"}));
    write_text(first, "for one");
    dos_close(first);
    ASSERT_TRUE(wait_for_spoolers());
    EXPECT_EQ(lp.input(), "for one");
    EXPECT_EQ(lp.runs(), 2);
}

}  // namespace
