// The setting of a fault test: a child process with a deadline, in which a
// fault may be set up that nobody else sees (a small or read-only
// filesystem of its own), and files whose bytes are checked afterwards.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// How a child run ended.
struct ChildOutcome {
    bool finished = false;   // ended before its deadline
    bool signalled = false;  // killed by a signal: a crash
    int signal = 0;
    int exit_status = -1;
    std::string skipped;  // why the fault could not be set up here, if so
};

// Runs body in a child process, which ends when body returns. The child's
// gtest failures are reported as they happen and make its exit status 1.
// After deadline_seconds the child is killed as hung.
ChildOutcome run_in_child(const std::function<void()>& body, int deadline_seconds);

// Asserts, for gtest, that the child ended by itself, not by a signal and
// without failures; skips the test when the child could not set up its
// fault.
#define EXPECT_CHILD_PASSED(outcome)                                                   \
    do {                                                                               \
        const ChildOutcome& o_ = (outcome);                                            \
        if (!o_.skipped.empty()) GTEST_SKIP() << o_.skipped;                           \
        ASSERT_TRUE(o_.finished) << "hung: killed at its deadline";                    \
        ASSERT_FALSE(o_.signalled) << "crashed: killed by signal " << o_.signal;       \
        EXPECT_EQ(o_.exit_status, 0) << "the child reported failures (above)";         \
    } while (0)

// In the child only: ends it, telling the parent to skip the test.
[[noreturn]] void skip_in_child(const std::string& why);

// In the child only: gives the process a mount table of its own, so what it
// mounts is seen by nobody else and goes away with it. Skips the test when
// the system does not allow it.
void enter_private_mounts();
// A tmpfs of the given size on the directory (private mounts first).
void mount_small_filesystem(const std::string& directory, size_t bytes);
void remount_read_only(const std::string& directory);
// Writes to a file until the filesystem has no room left.
void fill_filesystem(const std::string& file);

// The immutable attribute (no write, no unlink, even for root); false when
// the filesystem or the process's rights do not allow it.
bool set_immutable(const std::string& path, bool on);
