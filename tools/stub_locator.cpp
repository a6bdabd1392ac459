#include "tools/stub_locator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {
bool is_regular_file(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

std::string executable_folder() {
    std::vector<char> path(4096);
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    std::string exe(path.data(), static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash);
}

std::string find_stub(const std::string& installed_name, const std::string& build_tree_path) {
    std::string folder = executable_folder();
    std::vector<std::string> places;
    if (!folder.empty()) {
        places.push_back(folder + "/../lib/pagina/" + installed_name);
        places.push_back(folder + "/" + installed_name);
    }
    places.push_back(build_tree_path);
    for (const std::string& place : places) {
        if (is_regular_file(place)) return place;
    }
    return {};
}
