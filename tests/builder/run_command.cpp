/*
 * Starts a child with posix_spawn, waits for it, and only then reads what it wrote from two
 * temporary files. run_builder puts the path of the built pagina-build in front of its arguments
 * and goes the same way.
 */
#include "run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace {
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
}
}  // namespace

CommandResult run_command(const std::vector<std::string>& argv) {
    // Output goes to files so that a chatty child cannot fill a pipe.
    char out_name[] = "/tmp/pagina-out.XXXXXX";
    char err_name[] = "/tmp/pagina-err.XXXXXX";
    int out_fd = mkstemp(out_name);
    int err_fd = mkstemp(err_name);
    // Thrown, not returned, so it can't be taken for a child's failure.
    if (out_fd < 0 || err_fd < 0) throw std::runtime_error("cannot make capture files");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    CommandResult result;
    // posix_spawn does not search PATH, so argv[0] must be a path, and argv must not be empty. If
    // the start fails, or a signal ends the child, exit_status stays -1.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child's descriptors are duplicates that share these file offsets, so its writing left
    // them at the end.
    lseek(out_fd, 0, SEEK_SET);
    lseek(err_fd, 0, SEEK_SET);
    result.out = read_all(out_fd);
    result.err = read_all(err_fd);
    close(out_fd);
    close(err_fd);
    unlink(out_name);
    unlink(err_name);
    return result;
}

CommandResult run_builder(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{PAGINA_BUILD_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv);
}
