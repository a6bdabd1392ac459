// Print when the system does not cooperate: a read-only file, a full disk,
// a device that takes nothing, a FIFO nobody reads, a spooler that goes
// away without reading. Each print runs in a child process with a deadline
// (a hang fails the test, and so does a crash) through the viewer core and
// the real POSIX services; afterwards the view must be the one from before
// the print, the viewer still running, and no file damaged: a print that
// fails leaves the file it was to replace as it was, and no part of the
// text behind.
#include <gtest/gtest.h>

#include <algorithm>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix/posix_dos_services.h"
#include "fault_sandbox.h"
#include "support/posix_fixtures.h"
#include "support/snapshot_checks.h"
#include "support/scripted_console.h"
#include "support/test_document.h"

namespace {
constexpr int deadline_seconds = 20;

// Lines of 78 distinct bytes: 59,200 bytes of text, close to the most the
// segment holds, so every buffer on the way (a pipe's included) is tested
// with about the largest text a viewer can print.
const std::string& large_text() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 740; ++i) {
            std::string line = "line " + std::to_string(i) + " ";
            while (line.size() < 78) line += static_cast<char>('a' + (line.size() + i) % 26);
            t += line + "\r\n";
        }
        return t;
    }();
    return text;
}

const std::vector<uint8_t>& large_image() {
    static const std::vector<uint8_t> image = [] {
        std::string source = large_text();
        std::string lines;
        for (char c : source) {
            if (c != '\r') lines += c;
        }
        return make_image(lines);
    }();
    return image;
}

// Moves one line down, prints to the name, and checks what must hold of
// the viewer afterwards: still running, and the view the one from before T.
void print_and_check_view(const std::string& name) {
    set_output_is_console(true);
    const ViewerRun run =
        run_viewer_with(large_image(), Script{keys::down} << "t" << name << keys::enter << keys::down);
    // Frame 1: before T; frame after Enter: the view print came back to.
    const Snapshot& before = run.frames.at(1);
    const Snapshot& after = run.before_last_key();
    EXPECT_TRUE(after.same_cells(before)) << "the view after printing to " << name << " differs";
    EXPECT_EQ(after.position(), "Row=0002,Col=001");
    EXPECT_EQ(run.after_keys().position(), "Row=0003,Col=001") << "the next key was not taken";
    EXPECT_FALSE(run.quit_within_script);
}

// No child process of the viewer is left, running or unreaped.
void expect_no_children_left() {
    int status;
    errno = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(PrintFaults, LargeImageIsNearlyAsLargeAsTheSegmentAllows) {
    const std::vector<uint8_t>& image = large_image();
    EXPECT_EQ(image.size(), 6 + large_text().size() + 2 * 741);
    EXPECT_GT(image_base_location + image.size(), 0xF000u);
    EXPECT_LE(image_base_location + image.size(), 0x10000u);
}

TEST(PrintFaults, ReadOnlyFilesystemKeepsItsFilesAndGetsNoNewOne) {
    TempDir dir;
    ChildOutcome outcome = run_in_child(
        [&] {
            const std::string ro = dir.file("ro");
            mount_small_filesystem(ro, 1 << 20);
            write_whole_file(ro + "/existing.txt", "the old contents\n");
            remount_read_only(ro);
            const auto before = files_in(ro);
            print_and_check_view(ro + "/existing.txt");
            print_and_check_view(ro + "/new.txt");
            EXPECT_EQ(files_in(ro), before);
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

// The immutable attribute stops even root, as permission bits do not.
TEST(PrintFaults, ImmutableFileIsLeftAsItWas) {
    TempDir dir;
    const std::string path = dir.file("kept.txt");
    write_whole_file(path, "the old contents, longer than nothing\n");
    if (!set_immutable(path, true)) GTEST_SKIP() << "this filesystem or process cannot set files immutable";
    ChildOutcome outcome = run_in_child([&] { print_and_check_view(path); }, deadline_seconds);
    set_immutable(path, false);
    EXPECT_EQ(read_whole_file(path), "the old contents, longer than nothing\n");
    EXPECT_CHILD_PASSED(outcome);
}

TEST(PrintFaults, FileWithoutWritePermissionIsLeftAsItWas) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes whatever the permission bits say";
    TempDir dir;
    const std::string path = dir.file("kept.txt");
    write_whole_file(path, "the old contents\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ChildOutcome outcome = run_in_child([&] { print_and_check_view(path); }, deadline_seconds);
    EXPECT_EQ(read_whole_file(path), "the old contents\n");
    EXPECT_CHILD_PASSED(outcome);
}

// The disk fills while the text is written: the file printed to keeps its
// contents and permission bits, a new file is not made, no copy is left,
// and the other files are as they were. Once there is room, the same
// print replaces the file whole, its permission bits kept.
struct FullDisk {
    const char* name;
    size_t filesystem_bytes;
    size_t existing_bytes;
    bool filled;  // filled to the last byte, or only too small for the text
};

class PrintToAFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(PrintToAFullDisk, LeavesTheFileAsItWasAndNoPartOfTheText) {
    const FullDisk c = GetParam();
    TempDir dir;
    ChildOutcome outcome = run_in_child(
        [&] {
            const std::string small = dir.file("small");
            mount_small_filesystem(small, c.filesystem_bytes);
            const std::string old_contents(c.existing_bytes, 'o');
            write_whole_file(small + "/other.txt", "a file that printing must not touch\n");
            write_whole_file(small + "/out.txt", old_contents);
            ASSERT_EQ(chmod((small + "/out.txt").c_str(), 0640), 0);
            if (c.filled) fill_filesystem(small + "/filler");
            const auto before = files_in(small);
            print_and_check_view(small + "/out.txt");
            print_and_check_view(small + "/new.txt");
            EXPECT_EQ(read_whole_file(small + "/out.txt"), old_contents);
            EXPECT_EQ(files_in(small), before);
            struct stat info;
            ASSERT_EQ(stat((small + "/out.txt").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);

            const std::string roomy = dir.file("roomy");
            mount_small_filesystem(roomy, 1 << 20);
            write_whole_file(roomy + "/out.txt", old_contents);
            ASSERT_EQ(chmod((roomy + "/out.txt").c_str(), 0640), 0);
            print_and_check_view(roomy + "/out.txt");
            EXPECT_EQ(read_whole_file(roomy + "/out.txt"), large_text());
            ASSERT_EQ(stat((roomy + "/out.txt").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
            EXPECT_EQ(directory_entries(roomy), (std::vector<std::string>{"out.txt"}));
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintToAFullDisk,
                         ::testing::Values(FullDisk{"Filled", 64 * 1024, 3000, true},
                                           FullDisk{"TwentyKibibytesFree", 20 * 1024, 900, false}),
                         [](const ::testing::TestParamInfo<FullDisk>& param) { return std::string(param.param.name); });

// Prints that cannot go through a copy beside the file, or must not, run
// by an unprivileged reader (permission bits stop root nowhere): the whole
// text ends up in the file, or the file stays as it was, and either way
// nothing else is left in its folder and the viewer goes on. The fault is
// set up on a small filesystem of the test's own, by root, before the
// child becomes the reader.
enum class Outcome { kept, whole_text };
struct ReaderCase {
    const char* name;
    mode_t folder_mode;    // of the folder the file is in, owned by root
    bool others_file;      // the file belongs to another user, not the reader
    mode_t file_mode;
    bool through_long_link;  // printed through a link to a file of a 241-byte name
    bool full_disk;        // filled to the last byte before the print
    rlim_t size_limit;     // ulimit -f, in bytes (0: none)
    Outcome outcome;
    size_t old_size = 3000;  // of the file before the print
};

class PrintAsAReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PrintAsAReader, LeavesTheWholeTextOrTheFileAsItWasAndNothingElse) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files of two users of its own";
    const ReaderCase c = GetParam();
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const uid_t reader = 64000 + static_cast<uid_t>(getpid() % 1000);
    const uid_t other = reader + 1;
    ChildOutcome outcome = run_in_child(
        [&] {
            signal(SIGXFSZ, SIG_DFL);
            const std::string fs = dir.file("fs");
            mount_small_filesystem(fs, c.full_disk ? 64 * 1024 : 1 << 20);
            const std::string folder = fs + "/folder";
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            const std::string file_name = c.through_long_link ? std::string(241, 't') : "keep.txt";
            const std::string file = folder + "/" + file_name;
            std::string old_contents;
            for (size_t i = 0; i < c.old_size; ++i) old_contents += static_cast<char>('a' + i % 23);
            write_whole_file(file, old_contents);
            const uid_t owner = c.others_file ? other : reader;
            ASSERT_EQ(chown(file.c_str(), owner, owner), 0);
            ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
            std::string printed = file;
            if (c.through_long_link) {
                printed = fs + "/link";
                ASSERT_EQ(symlink(("folder/" + file_name).c_str(), printed.c_str()), 0);
            }
            ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
            if (c.full_disk) fill_filesystem(fs + "/filler");
            const auto before = files_in(folder);
            if (setgid(reader) != 0 || setuid(reader) != 0) skip_in_child("cannot become a user of its own");
            if (c.size_limit > 0) {
                rlimit limit{c.size_limit, c.size_limit};
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            print_and_check_view(printed);
            const std::string expected = c.outcome == Outcome::kept ? old_contents : large_text();
            const std::string now = read_whole_file(file);
            const size_t differs =
                static_cast<size_t>(std::mismatch(now.begin(), now.begin() + static_cast<long>(std::min(now.size(), expected.size())),
                                                  expected.begin()).first - now.begin());
            EXPECT_TRUE(now == expected) << "the file holds " << now.size() << " bytes, not the " << expected.size()
                                         << " " << (c.outcome == Outcome::kept ? "it held" : "of the text")
                                         << ", from byte " << differs;
            auto after = files_in(folder);
            after[file_name] = before.at(file_name);
            EXPECT_EQ(after, before) << "a file was left or lost beside it";
            struct stat info;
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, owner);
            EXPECT_EQ(info.st_mode & 07777, c.file_mode);
            if (c.through_long_link) {
                ASSERT_EQ(lstat(printed.c_str(), &info), 0);
                EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
            }
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

constexpr rlim_t eight_kibibytes = 8 * 1024;  // ulimit -f 8
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintAsAReader,
    ::testing::Values(
        ReaderCase{"FolderTakingNoNewFilesOnAFullDisk", 0555, false, 0644, false, true, 0, Outcome::kept},
        ReaderCase{"FolderTakingNoNewFilesWithRoom", 0555, false, 0644, false, false, 0, Outcome::whole_text},
        ReaderCase{"FolderTakingNoNewFilesUnderASizeLimit", 0555, false, 0644, false, false, eight_kibibytes,
                   Outcome::kept},
        // Room for the text is there (the file is larger), but the limit
        // stops the write after its first 8 KiB: they are put back.
        ReaderCase{"FolderTakingNoNewFilesUnderASizeLimitALargerFile", 0555, false, 0644, false, false,
                   eight_kibibytes, Outcome::kept, 60000},
        ReaderCase{"LinkToALongNameOnAFullDisk", 0777, false, 0644, true, true, 0, Outcome::kept},
        ReaderCase{"LinkToALongNameWithRoom", 0777, false, 0644, true, false, 0, Outcome::whole_text},
        ReaderCase{"UnderASizeLimit", 0777, false, 0644, false, false, eight_kibibytes, Outcome::kept},
        ReaderCase{"WriteProtectedInTheReadersFolder", 0777, false, 0444, false, false, 0, Outcome::kept},
        ReaderCase{"AnotherUsersFileInAStickyFolder", 01777, true, 0666, false, false, 0, Outcome::whole_text},
        ReaderCase{"AnotherUsersFileInAStickyFolderOnAFullDisk", 01777, true, 0666, false, true, 0,
                   Outcome::kept},
        ReaderCase{"AnotherUsersWriteProtectedFileInAStickyFolder", 01777, true, 0644, false, false, 0,
                   Outcome::kept}),
    CaseName());

// A file mounted over another (as a container's /etc/hosts is): the
// rename over it is refused (EBUSY), and the text goes into the file
// itself, where room for it is reserved; on a full disk the file stays as
// it was. No copy is left either way.
class PrintToAMountedFile : public ::testing::TestWithParam<bool> {};

TEST_P(PrintToAMountedFile, WritesIntoTheFileOrLeavesItAsItWas) {
    const bool full_disk = GetParam();
    TempDir dir;
    ChildOutcome outcome = run_in_child(
        [&] {
            const std::string fs = dir.file("fs");
            mount_small_filesystem(fs, full_disk ? 64 * 1024 : 1 << 20);
            const std::string old_contents(3000, 'm');
            write_whole_file(fs + "/source.txt", old_contents);
            write_whole_file(fs + "/mounted.txt", "covered\n");
            if (mount((fs + "/source.txt").c_str(), (fs + "/mounted.txt").c_str(), nullptr, MS_BIND, nullptr) != 0) {
                skip_in_child(std::string("cannot mount a file over another: ") + strerror(errno));
            }
            if (full_disk) fill_filesystem(fs + "/filler");
            const auto before = directory_entries(fs);
            print_and_check_view(fs + "/mounted.txt");
            const std::string now = read_whole_file(fs + "/mounted.txt");
            EXPECT_TRUE(now == (full_disk ? old_contents : large_text()))
                << "the file holds " << now.size() << " bytes";
            EXPECT_EQ(directory_entries(fs), before);
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

INSTANTIATE_TEST_SUITE_P(Disks, PrintToAMountedFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Full") : std::string("WithRoom");
                         });

// A device that refuses every byte with "no space left".
TEST(PrintFaults, DeviceThatTakesNothing) {
    ChildOutcome outcome = run_in_child([] { print_and_check_view("/dev/full"); }, deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

// Nobody reads the FIFO: create cannot open it, open for reading and
// writing can, and the whole large text must go into the pipe's buffer
// without waiting for a reader.
TEST(PrintFaults, FifoWithoutAReaderTakesTheLargestTextWithoutHanging) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ChildOutcome outcome = run_in_child(
        [&] {
            print_and_check_view(fifo);
            struct stat info;
            ASSERT_EQ(stat(fifo.c_str(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

// A user who has used up their pipe allowance gets pipes of one page, which
// the system will not make larger. The print must still not wait for a
// spooler that does not read at once, and the spooler still gets the whole
// text. The allowance is used up by a user of the test's own (so that no
// other test's pipes shrink), which needs root. Under a file-size limit
// (ulimit -f 8) the text does not all fit in the file that stands in for
// the pipe: then lp is not started at all, rather than on part of it.
class SpoolerBehindASmallPipe : public ::testing::TestWithParam<rlim_t> {};

TEST_P(SpoolerBehindASmallPipe, GetsTheWholeTextOrNoneWithoutHoldingTheViewerUp) {
    const rlim_t size_limit = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to use up the pipe allowance of a user of its own";
    TempDir bin;
    const std::string reading = bin.file("reading");
    const std::string out = bin.file("out");
    const std::string go = bin.file("go");
    // The stand-in reads only once the test says go (or 10 s have passed,
    // so that a print that waits for it ends, and fails, within the
    // child's deadline).
    write_whole_file(bin.file("lp"), "#!/bin/sh\ni=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 1000 ]; do sleep 0.01; "
                                     "i=$((i+1)); done\n: > '" + reading + "'\ncat > '" + out + ".tmp'\nmv '" + out +
                                     ".tmp' '" + out + "'\n");
    ASSERT_EQ(chmod(bin.file("lp").c_str(), 0755), 0);
    const uid_t user = 64000 + static_cast<uid_t>(getpid() % 1000);
    ASSERT_EQ(chown(bin.path().c_str(), user, user), 0);
    const std::string path = bin.path() + ":/usr/bin:/bin";
    ChildOutcome outcome = run_in_child(
        [&] {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            if (setgid(user) != 0 || setuid(user) != 0) skip_in_child("cannot become a user of its own");
            // Pipes until the system gives only small ones.
            bool small = false;
            for (rlim_t i = 0; i + 64 < files.rlim_cur / 2 && !small; ++i) {
                int fds[2];
                if (pipe(fds) != 0) break;
                small = fcntl(fds[1], F_GETPIPE_SZ) < 65536 && fcntl(fds[1], F_SETPIPE_SZ, 65536) < 0;
            }
            if (!small) skip_in_child("the system never made a pipe smaller than 64 KB");
            setenv("PATH", path.c_str(), 1);
            setenv("TMPDIR", bin.path().c_str(), 1);
            if (size_limit > 0) {
                rlimit limit{size_limit, size_limit};
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            print_and_check_view("LPT1");
            EXPECT_FALSE(file_exists(reading)) << "the print waited for lp to read";
            if (size_limit > 0) {
                EXPECT_EQ(reap_spoolers(), 0) << "lp was started on a text cut short";
                return;
            }
            write_whole_file(go, "");
            EXPECT_TRUE(wait_for_spoolers(15000));
            EXPECT_TRUE(read_whole_file(out) == large_text()) << "lp got " << read_whole_file(out).size()
                                                             << " bytes of " << large_text().size();
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
    if (size_limit > 0) {
        EXPECT_FALSE(file_exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, SpoolerBehindASmallPipe, ::testing::Values(rlim_t{0}, rlim_t{8 * 1024}),
                         [](const ::testing::TestParamInfo<rlim_t>& param) {
                             return param.param == 0 ? std::string("NoLimit") : std::string("FileSizeLimit");
                         });

// Stand-in spoolers that end without reading all of their input.
struct SpoolerCase {
    const char* name;
    const char* script;  // the body of the stand-in lp, after it notes that it ran
};

class PrintToAnEarlyEndingSpooler : public ::testing::TestWithParam<SpoolerCase> {};

TEST_P(PrintToAnEarlyEndingSpooler, NeitherHangsNorEndsTheViewer) {
    TempDir bin;
    const std::string ran = bin.file("ran");
    write_whole_file(bin.file("lp"), "#!/bin/sh\necho $$ >> '" + ran + "'\n" + GetParam().script + "\n");
    ASSERT_EQ(chmod(bin.file("lp").c_str(), 0755), 0);
    const std::string path = bin.path() + ":/usr/bin:/bin";
    ChildOutcome outcome = run_in_child(
        [&] {
            setenv("PATH", path.c_str(), 1);
            print_and_check_view("LPT1");
            print_and_check_view("lpt2:");
            EXPECT_TRUE(wait_for_spoolers()) << "a spooler that ended was not reaped";
            expect_no_children_left();
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
    const std::string runs = read_whole_file(ran);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 2) << "the stand-in lp did not run for each print";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintToAnEarlyEndingSpooler,
    ::testing::Values(SpoolerCase{"ExitsAtOnce", "exit 0"},
                      SpoolerCase{"FailsAtOnce", "exit 1"},
                      SpoolerCase{"ClosesItsInputAndLingers", "exec 0<&-\nsleep 1\nexit 0"},
                      SpoolerCase{"ReadsALittle", "head -c 100 >/dev/null\nexit 0"},
                      SpoolerCase{"KilledBySignal", "kill -9 $$"}),
    CaseName());
}  // namespace
