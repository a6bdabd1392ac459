// Finds the prebuilt viewer stubs the builder copies. A builder finds them
// where it was put: an installed one in PREFIX/lib/pagina (found from the
// builder's own location, so a moved prefix still works) or beside itself,
// and the build tree's own builder where that build tree made them. An
// installed copy never reaches back into the build tree it came from.
#pragma once
#include <string>
#include <vector>

// The places to look for a stub, in order. `installed_name` is the stub's
// name in lib/pagina and beside the builder; `build_tree_path` where the
// build tree puts it and `build_tree_builder` the build tree's builder
// (both may be empty).
std::vector<std::string> stub_places(const std::string& installed_name, const std::string& build_tree_path,
                                     const std::string& build_tree_builder);
// The first place that holds a regular file, or an empty string.
std::string first_regular_file(const std::vector<std::string>& places);
// The folder of the running executable, from /proc/self/exe.
std::string executable_folder();
