// Runs a program as a child process for the builder's command-line tests,
// with its standard output and error captured. Scratch folders and file
// helpers come from the shared POSIX fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/posix_fixtures.h"

struct CommandResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments; standard input is /dev/null.
CommandResult run_command(const std::vector<std::string>& argv);

// Runs pagina-build with the arguments.
CommandResult run_builder(const std::vector<std::string>& arguments);
