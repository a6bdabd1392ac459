/*
 * Builds a DOS program in memory: it writes a banner into the last bytes of a copy of the stub,
 * pads up to the image's place and appends the image with its stored locations shifted to match.
 * The way back works out the same offsets from the stub's size, so it fits programs made from this
 * very stub. The remaining functions carry files between a folder and a map keyed by upper-case
 * name.
 */
#include "dos_program.h"

#include <cstring>
#include <filesystem>

#include "document/image_layout.h"
#include "dos_run.h"
#include "support/posix_fixtures.h"

namespace {
uint16_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

void put_word(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes.at(at) = static_cast<uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8 & 0xFF);
}

// The image with every location moved from the shipped base to `location`.
std::vector<uint8_t> rebased(std::vector<uint8_t> image, uint16_t location) {
    // The header holds the text length at 0, the entry count at 2 and the table's location at 4.
    // That word and the table's entries are absolute, so all of them move by the same shift; the
    // two counts stay as they are.
    const int shift = location - image_base_location;
    const uint16_t text_length = word_at(image, 0);
    const uint16_t entry_count = word_at(image, 2);
    put_word(image, 4, static_cast<uint32_t>(word_at(image, 4) + shift));
    const size_t table = image_header_length + text_length;
    for (uint16_t i = 0; i < entry_count; ++i) {
        put_word(image, table + 2u * i, static_cast<uint32_t>(word_at(image, table + 2u * i) + shift));
    }
    return image;
}
}  // namespace

const std::vector<uint8_t>& dos_stub() {
    static const std::vector<uint8_t> stub = read_required_bytes(PAGINA_DOS_STUB_PATH);
    return stub;
}

uint16_t image_location_for(size_t stub_size) {
    // Locations count from the start of the segment and file offsets from dos_load_location, hence
    // the constant added here and subtracted again wherever a program is cut or padded.
    const size_t end = dos_load_location + stub_size;
    return static_cast<uint16_t>(end > image_base_location ? end : image_base_location);
}

std::vector<uint8_t> make_dos_viewer(const std::vector<uint8_t>& image,
                                     const std::string& banner_text) {
    std::vector<uint8_t> program = dos_stub();
    uint8_t* banner = program.data() + program.size() - banner_length;
    std::memset(banner, 0, banner_length);
    // Copying at most 78 bytes from offset 1 keeps the zeros at both ends; a shorter text leaves
    // zeros behind it.
    std::memcpy(banner + 1, banner_text.data(), banner_text.size() < 78 ? banner_text.size() : 78);
    const uint16_t location = image_location_for(program.size());
    // Fills the gap below the base with zeros. A stub that reaches past the base gives a location
    // equal to its own end, and the size stays the same.
    program.resize(location - dos_load_location, 0);
    const std::vector<uint8_t> placed = rebased(image, location);
    program.insert(program.end(), placed.begin(), placed.end());
    return program;
}

std::vector<uint8_t> image_in_dos_viewer(const std::vector<uint8_t>& program) {
    const size_t at = image_location_for(dos_stub().size()) - dos_load_location;
    return std::vector<uint8_t>(program.begin() + static_cast<long>(at), program.end());
}

std::vector<uint8_t> banner_in_dos_viewer(const std::vector<uint8_t>& program) {
    const size_t at = dos_stub().size() - banner_length;
    return std::vector<uint8_t>(program.begin() + static_cast<long>(at),
                                program.begin() + static_cast<long>(at + banner_length));
}

std::string upper_case(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return name;
}

DosFiles dos_files_in(const std::string& folder) {
    DosFiles files;
    for (const std::string& name : directory_entries(folder)) {
        const std::string path = folder + "/" + name;
        // Names that differ only in case share one map entry, and the one listed last wins.
        if (std::filesystem::is_regular_file(path)) files[upper_case(name)] = read_bytes(path);
    }
    return files;
}

void write_dos_files(const std::string& folder, const DosFiles& files) {
    for (const auto& [name, bytes] : files) write_bytes(folder + "/" + name, bytes);
}
