// The builder's output appears whole or not at all: written to a temporary
// file beside it and renamed into place only when complete. Here the disk
// fills up while it writes, or the folder cannot take new files at all
// (read-only, immutable): the build fails, an output that existed is left
// as it was, and no temporary file is left behind. Each case runs in a
// child process with its own small filesystem and a deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_sandbox.h"
#include "support/posix_fixtures.h"
#include "tools/atomic_file.h"

extern char** environ;

namespace {
constexpr int deadline_seconds = 30;
const std::string old_output = "the previous output, which must survive\n";

// A source of about 40 KB: more than the small filesystem has room for.
std::string large_source() {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "Line " + std::to_string(i) + " of a document too large for the disk\n";
    return text;
}

// Runs pagina-build with the arguments, its messages into a file; gives its
// exit status, or -1 when it did not exit normally.
int run_builder(const std::vector<std::string>& arguments, const std::string& messages) {
    std::vector<std::string> words{PAGINA_BUILD_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small filesystem holding an earlier output, then filled up.
std::string full_disk_with_old_output(const TempDir& dir) {
    const std::string small = dir.file("small");
    mount_small_filesystem(small, 64 * 1024);
    write_whole_file(small + "/out.img", old_output);
    fill_filesystem(small + "/filler");
    return small;
}

// A filesystem that takes no new file, holding an earlier output.
std::string read_only_disk_with_old_output(const TempDir& dir) {
    const std::string ro = dir.file("ro");
    mount_small_filesystem(ro, 1 << 20);
    write_whole_file(ro + "/out.img", old_output);
    remount_read_only(ro);
    return ro;
}

// The builder's writer, called directly.
void expect_atomic_write_fails_cleanly(const std::string& folder) {
    const auto before = files_in(folder);
    const std::vector<uint8_t> bytes(40000, 'x');
    const std::string error = write_file_atomically(folder + "/out.img", bytes, 0644);
    EXPECT_NE(error, "");
    EXPECT_NE(error.find(folder), std::string::npos) << error;
    EXPECT_EQ(files_in(folder), before) << "the old output changed or a temporary file was left";
}

// pagina-build, run as a command; gives its messages. They name the
// output, never the temporary file it was being written to.
std::string expect_build_fails_cleanly(const TempDir& dir, const std::string& folder) {
    const std::string source = dir.file("doc.txt");
    write_whole_file(source, large_source());
    const auto before = files_in(folder);
    const std::string messages = dir.file("messages");
    EXPECT_EQ(run_builder({source, "--image", folder + "/out.img"}, messages), 1);
    const std::string said = read_whole_file(messages);
    EXPECT_NE(said.find("cannot"), std::string::npos) << said;
    EXPECT_NE(said.find("out.img"), std::string::npos) << said;
    EXPECT_EQ(said.find(".pagina-"), std::string::npos) << said;
    EXPECT_EQ(files_in(folder), before) << "the old output changed or a temporary file was left";
    return said;
}

const std::string disk_full = ": No space left on device";

TEST(BuilderOutputFaults, AtomicWriteOnAFullDisk) {
    TempDir dir;
    EXPECT_CHILD_PASSED(run_in_child([&] { expect_atomic_write_fails_cleanly(full_disk_with_old_output(dir)); },
                                     deadline_seconds));
}

TEST(BuilderOutputFaults, AtomicWriteOnAReadOnlyDisk) {
    TempDir dir;
    EXPECT_CHILD_PASSED(run_in_child(
        [&] { expect_atomic_write_fails_cleanly(read_only_disk_with_old_output(dir)); }, deadline_seconds));
}

TEST(BuilderOutputFaults, BuildOnAFullDisk) {
    TempDir dir;
    EXPECT_CHILD_PASSED(
        run_in_child(
            [&] {
                const std::string folder = full_disk_with_old_output(dir);
                EXPECT_NE(expect_build_fails_cleanly(dir, folder).find(folder + "/out.img" + disk_full),
                          std::string::npos);
            },
            deadline_seconds));
}

TEST(BuilderOutputFaults, BuildOnAFullDiskWithoutAnEarlierOutput) {
    TempDir dir;
    EXPECT_CHILD_PASSED(run_in_child(
        [&] {
            const std::string small = dir.file("small");
            mount_small_filesystem(small, 64 * 1024);
            fill_filesystem(small + "/filler");
            EXPECT_NE(expect_build_fails_cleanly(dir, small).find(small + "/out.img" + disk_full), std::string::npos);
            EXPECT_FALSE(file_exists(small + "/out.img"));
        },
        deadline_seconds));
}

TEST(BuilderOutputFaults, BuildOnAReadOnlyDisk) {
    TempDir dir;
    EXPECT_CHILD_PASSED(
        run_in_child([&] { expect_build_fails_cleanly(dir, read_only_disk_with_old_output(dir)); }, deadline_seconds));
}

// A folder that takes no new entry, even from root.
TEST(BuilderOutputFaults, BuildIntoAnImmutableFolder) {
    TempDir dir;
    const std::string folder = dir.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_whole_file(folder + "/out.img", old_output);
    if (!set_immutable(folder, true)) GTEST_SKIP() << "this filesystem or process cannot set folders immutable";
    ChildOutcome outcome = run_in_child([&] { expect_build_fails_cleanly(dir, folder); }, deadline_seconds);
    set_immutable(folder, false);
    EXPECT_CHILD_PASSED(outcome);
}
}  // namespace
