// Runs a program as a child process for the builder's command-line tests,
// with its standard output and error captured, and scratch folders that
// remove themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CommandResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments; standard input is /dev/null.
CommandResult run_command(const std::vector<std::string>& argv);

// Runs pagina-build with the arguments.
CommandResult run_builder(const std::vector<std::string>& arguments);

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void write_text(const std::string& path, const std::string& text);
std::vector<uint8_t> read_bytes(const std::string& path);
bool file_exists(const std::string& path);
