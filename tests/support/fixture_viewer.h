// Terminal viewers of small fixture documents, made by filling the image
// slot of a copy of the viewer stub (no compiler, no builder needed).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pagina_test {

// The built viewer stub (empty image slot).
std::string viewer_stub_path();
// build/PAGINA1, build/PAGINA2 and the image builder, where the build
// makes them; empty when this build does not.
std::string shipped_viewer_path(const std::string& name);
std::string image_builder_path();
// The source folder of the shipped documents (images/).
std::string images_source_dir();

// Writes an executable viewer at path: the stub with the banner (text in
// bytes 1-78, NUL first and last) and the document image in its slot.
// False, with a reason in error, when the stub has no slot or the image
// does not fit.
bool write_fixture_viewer(const std::string& path, const std::vector<uint8_t>& image,
                          const std::string& banner_text, std::string* error = nullptr);

// A fresh directory for one test's files, under TMPDIR or /tmp.
std::string make_temporary_directory();

}  // namespace pagina_test
