// Finds the prebuilt viewer stubs the builder copies: beside an installed
// builder in PREFIX/lib/pagina (found from the builder's own location, so a
// moved prefix still works), beside the builder itself, or where the build
// tree made them.
#pragma once
#include <string>

// The first of the places that holds a regular file, or an empty string.
// `installed_name` is the stub's name in lib/pagina and beside the
// builder; `build_tree_path` where the build tree puts it (may be empty).
std::string find_stub(const std::string& installed_name, const std::string& build_tree_path);
// The folder of the running executable, from /proc/self/exe.
std::string executable_folder();
