/*
 * Works out from the running executable where a viewer stub may lie, then picks the first place
 * that holds one. stub_places only lists candidates in order; first_regular_file checks them. The
 * builder's folder and identity both come from /proc/self/exe, not from the name it was started
 * by.
 */
#include "tools/stub_locator.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool is_regular_file(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the running executable is that file (the same inode, however the
// path is spelt).
bool running_is(const std::string& path) {
    struct stat self {}, other {};
    // Inode numbers are unique only within one file system, so the device is compared too. A
    // failed stat counts as no match.
    return !path.empty() && stat("/proc/self/exe", &self) == 0 && stat(path.c_str(), &other) == 0 &&
           self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}
}  // namespace

std::string executable_folder() {
    std::string exe(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    // readlink writes no terminating zero, so its return value gives the length.
    if (n <= 0) return {};
    exe.resize(static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash);
}

std::vector<std::string> stub_places(const std::string& installed_name, const std::string& build_tree_path,
                                     const std::string& build_tree_builder) {
    if (running_is(build_tree_builder)) return {build_tree_path};
    std::string folder = executable_folder();
    if (folder.empty()) return {};
    // A builder in /opt/p/bin looks in /opt/p/bin/../lib/pagina first, then in /opt/p/bin.
    return {folder + "/../lib/pagina/" + installed_name, folder + "/" + installed_name};
}

std::string first_regular_file(const std::vector<std::string>& places) {
    for (const std::string& place : places) {
        if (is_regular_file(place)) return place;
    }
    return {};
}
