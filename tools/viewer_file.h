// A viewer to run at once and leave nothing behind (pagina-build --view):
// an anonymous file in memory, or where the system has none, a file in a
// private temporary folder that is removed as soon as the viewer runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ViewerFile {
public:
    ViewerFile() = default;
    ViewerFile(ViewerFile&& other) noexcept;
    ViewerFile& operator=(ViewerFile&&) = delete;
    ~ViewerFile();

    bool ready() const { return fd_ >= 0 || !path_.empty(); }
    // In a child process: replaces it with the viewer. Returns only on
    // failure, with errno set.
    void exec() const;
    // Removes the file (the running viewer keeps its copy).
    void remove();

private:
    friend ViewerFile make_viewer_file(const std::vector<uint8_t>& program, std::string& error);
    int fd_ = -1;       // a read-only descriptor of the file in memory
    std::string folder_;
    std::string path_;  // the file in the temporary folder
};

// Writes the program; an error text and no file when it can't.
ViewerFile make_viewer_file(const std::vector<uint8_t>& program, std::string& error);
