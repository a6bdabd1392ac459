/*
 * Makes runnable viewers for tests by patching bytes in a copy of a prebuilt stub, and finds the
 * build's own outputs. The stub is read whole into memory, its slot is located by content, the
 * banner and image are written over the bytes there, and the result is saved as an executable. The
 * stub itself is only read.
 */
#include "support/fixture_viewer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "document/image_slot.h"

namespace pagina_test {

std::string viewer_stub_path() {
    return PAGINA_VIEWER_STUB_PATH;
}

std::string shipped_viewer_path(const std::string& name) {
    std::string path = std::string(PAGINA_BINARY_DIR) + "/" + name;
    // A file that exists but can't be executed counts as not built.
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

std::string image_builder_path() {
    for (const char* relative : {"/tools/pagina-build", "/pagina-build"}) {
        std::string path = std::string(PAGINA_BINARY_DIR) + relative;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

std::string images_source_dir() {
    return PAGINA_IMAGES_SOURCE_DIR;
}

namespace {
bool fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// The slot: the marker followed by the capacity word.
size_t find_slot(const std::vector<uint8_t>& program) {
    // Spelled out low byte first, whatever the host's byte order: 0x00012345 would become 45 23 01
    // 00.
    const uint8_t capacity[4] = {
        static_cast<uint8_t>(slot_image_capacity & 0xFF),
        static_cast<uint8_t>((slot_image_capacity >> 8) & 0xFF),
        static_cast<uint8_t>((slot_image_capacity >> 16) & 0xFF),
        static_cast<uint8_t>((slot_image_capacity >> 24) & 0xFF),
    };
    // The marker must be followed by the right capacity, and a whole slot must fit behind it. The
    // first match wins.
    for (size_t at = 0; at + slot_size <= program.size(); ++at) {
        if (std::memcmp(program.data() + at, slot_marker, slot_marker_length) == 0 &&
            std::memcmp(program.data() + at + slot_capacity_position, capacity, 4) == 0) {
            return at;
        }
    }
    return std::string::npos;
}
}  // namespace

bool write_fixture_viewer(const std::string& path, const std::vector<uint8_t>& image,
                          const std::string& banner_text, std::string* error) {
    std::ifstream in(viewer_stub_path(), std::ios::binary);
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (program.empty()) return fail(error, "cannot read the viewer stub");
    size_t slot = find_slot(program);
    if (slot == std::string::npos) return fail(error, "no image slot in the viewer stub");
    // The checks come before the output is opened, so a refused image leaves nothing at path.
    if (image.size() > slot_image_capacity) return fail(error, "image too large for the slot");
    uint8_t* banner = program.data() + slot + slot_banner_position;
    std::memset(banner, 0, banner_length);
    // Longer text is cut: with 80 banner bytes, 100 characters become 78, and the zeroed first and
    // last bytes stay NUL.
    std::memcpy(banner + 1, banner_text.data(),
                banner_text.size() < banner_length - 2 ? banner_text.size()
                                                            : banner_length - 2);
    std::memcpy(program.data() + slot + slot_image_position, image.data(), image.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(program.data()),
              static_cast<std::streamsize>(program.size()));
    // Closing flushes, so a late write error shows in the test below.
    out.close();
    if (!out) return fail(error, "cannot write " + path);
    chmod(path.c_str(), 0755);
    return true;
}

std::string make_temporary_directory() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") +
                          "/pagina-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) return "";
    return buffer.data();
}

}  // namespace pagina_test
