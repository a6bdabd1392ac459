// The real viewer run by an unprivileged reader (setpriv), in a
// pseudo-terminal read by libvterm, printing to a file that cannot be
// replaced by a copy, or must not be: a folder of mode 555 on a full
// disk, a file-size limit (ulimit -f 8, set by the reader's shell), a
// write-protected file, another user's file in a sticky folder, a link to
// a file of a 241-byte name on a full disk. The filesystem is a small
// tmpfs of the test's own, set up by root in a child process with mounts
// of its own, which the viewer started from it shares. The view must come
// back as it was, Esc must end the viewer with status 0 (not SIGXFSZ),
// and the file must hold the whole text or what it held, with nothing
// else left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_sandbox.h"
#include "support/fixture_viewer.h"
#include "support/posix_fixtures.h"
#include "support/screen_difference.h"
#include "support/scripted_console.h"
#include "support/snapshot_checks.h"
#include "support/terminal_harness.h"
#include "support/test_document.h"
#include "posix/posix_dos_services.h"

using namespace pagina_test;

namespace {

constexpr int deadline_seconds = 60;
const char* const banner_text = "Printed by a reader";

// About 20 KB of text: more than the full disk's room and the limit's.
std::string document_text() {
    std::string text;
    for (int i = 1; i <= 250; ++i) text += "Line " + std::to_string(i) + " of the printed document, long enough\n";
    return text;
}

enum class Outcome { kept, whole_text };
struct ReaderCase {
    const char* name;
    mode_t folder_mode;  // of the folder the file is in, owned by root
    bool others_file;    // the file belongs to another user
    mode_t file_mode;
    bool through_long_link;
    bool full_disk;
    int size_limit_kib;  // ulimit -f (0: none)
    Outcome outcome;
};

class PrintAsAReaderFromOutside : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PrintAsAReaderFromOutside, LeavesTheWholeTextOrTheFileAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files of two users of its own";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    const ReaderCase c = GetParam();
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::vector<uint8_t> image = make_image(document_text());
    const std::string viewer = dir.file("VIEWER");
    std::string error;
    ASSERT_TRUE(write_fixture_viewer(viewer, image, banner_text, &error)) << error;
    ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
    set_output_is_console(true);
    const ViewerRun model = run_viewer_with(image, {keys::esc}, banner_text);
    set_output_is_console(false);
    const std::string text = text_of(image);
    const uid_t reader = 64000 + static_cast<uid_t>(getpid() % 1000);
    const uid_t other = reader + 1;

    ChildOutcome outcome = run_in_child(
        [&] {
            const std::string fs = dir.file("fs");
            mount_small_filesystem(fs, c.full_disk ? 16 * 1024 : 1 << 20);
            const std::string folder = fs + "/folder";
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            const std::string file_name = c.through_long_link ? std::string(241, 'k') : "keep.txt";
            const std::string file = folder + "/" + file_name;
            const std::string old_contents(900, 'o');
            write_whole_file(file, old_contents);
            const uid_t owner = c.others_file ? other : reader;
            ASSERT_EQ(chown(file.c_str(), owner, owner), 0);
            ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
            std::string typed = "keep.txt";
            if (c.through_long_link) {
                typed = "link";
                ASSERT_EQ(symlink(file_name.c_str(), (folder + "/link").c_str()), 0);
            }
            ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
            if (c.full_disk) fill_filesystem(fs + "/filler");
            const auto before = files_in(folder);

            const std::string id = std::to_string(reader);
            SessionOptions options;
            options.working_directory = folder;
            options.arguments = {"-c",
                                 (c.size_limit_kib > 0 ? "ulimit -f " + std::to_string(c.size_limit_kib) + "; " : "") +
                                     "exec /usr/bin/setpriv --reuid=" + id + " --regid=" + id +
                                     " --clear-groups \"$0\"",
                                 viewer};
            TerminalSession term;
            ASSERT_TRUE(term.start("/bin/sh", options));
            auto shows = [&](const Snapshot& shot) {
                return term.wait_until(
                    [&] {
                        return screen_difference(term.screen(), shot.cells, shot.cursor_row, shot.cursor_column)
                            .empty();
                    },
                    state_wait_ms);
            };
            ASSERT_TRUE(shows(model.frames[0])) << "first frame: " << term.row_text(24);
            term.send("t");
            ASSERT_TRUE(term.wait_for_text(5, "ENTER:", state_wait_ms));
            term.send(typed + "\r");
            EXPECT_TRUE(term.wait_until([&] { return term.row_text(5).find("ENTER:") == std::string::npos; },
                                        state_wait_ms));
            EXPECT_TRUE(shows(model.frames[0])) << "the view after the print";
            term.send("\x1b");
            EXPECT_EQ(term.wait_exit(state_wait_ms), 0) << "the viewer did not end by Esc";

            const std::string expected = c.outcome == Outcome::kept ? old_contents : text;
            const std::string now = read_whole_file(file);
            EXPECT_TRUE(now == expected) << "the file holds " << now.size() << " bytes, not the " << expected.size()
                                         << (c.outcome == Outcome::kept ? " it held" : " of the text");
            auto after = files_in(folder);
            after[file_name] = before.at(file_name);
            EXPECT_EQ(after, before) << "a file was left or lost beside it";
            struct stat info;
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, owner);
            EXPECT_EQ(info.st_mode & 07777, c.file_mode);
        },
        deadline_seconds);
    EXPECT_CHILD_PASSED(outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintAsAReaderFromOutside,
    ::testing::Values(
        ReaderCase{"FolderTakingNoNewFilesOnAFullDisk", 0555, false, 0644, false, true, 0, Outcome::kept},
        ReaderCase{"FolderTakingNoNewFilesWithRoom", 0555, false, 0644, false, false, 0, Outcome::whole_text},
        ReaderCase{"LinkToALongNameOnAFullDisk", 0777, false, 0644, true, true, 0, Outcome::kept},
        ReaderCase{"UnderAFileSizeLimit", 0777, false, 0644, false, false, 8, Outcome::kept},
        ReaderCase{"WriteProtectedFile", 0777, false, 0444, false, false, 0, Outcome::kept},
        ReaderCase{"AnotherUsersFileInAStickyFolder", 01777, true, 0666, false, false, 0, Outcome::whole_text}),
    CaseName());

}  // namespace
